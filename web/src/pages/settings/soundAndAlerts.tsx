// The Soundscape card's controls and the alert buttons of the Notifications card.
import { useEffect, useState } from "react";
import { showTestAlert, toastMoveMode } from "../../bridge/commands";
import { onToastMoving } from "../../bridge/events";
import { CUE_SETS, CUES } from "../../sound/cues";
import { playCue, prewarmCues, previewCue, previewRankUpSequence } from "../../sound/player";
import { useAppStore } from "../../store";

export function SoundscapePart() {
  const enabled = useAppStore((s) => s.prefs.soundEnabled);
  const cueSet = useAppStore((s) => s.prefs.soundCueSet);
  const setSoundEnabled = useAppStore((s) => s.setSoundEnabled);
  const setSoundCueSet = useAppStore((s) => s.setSoundCueSet);
  // The previews here should sound on the first click.
  useEffect(() => prewarmCues(), []);
  return (
    <>
      <label className="settings-row settings-row--check">
        <input
          type="checkbox"
          checked={enabled}
          onChange={(event) => {
            const on = event.target.checked;
            setSoundEnabled(on);
            if (on) previewCue(useAppStore.getState().prefs.soundCueSet, "win");
          }}
        />
        <span className="settings-row__label">{enabled ? "On" : "Off"}</span>
      </label>
      <div className="sound-packs" role="radiogroup" aria-label="Sound packs">
        {CUE_SETS.map((set) => {
          const active = set.id === cueSet;
          return (
            <button
              key={set.id}
              type="button"
              role="radio"
              aria-checked={active}
              className={`sound-pack${active ? " is-active" : ""}`}
              onClick={() => {
                setSoundCueSet(set.id);
                playCue("win", set.id);
              }}
            >
              <small className="sound-pack__mood">{set.mood}</small>
              <strong>{set.label}</strong>
              <span className="sound-pack__desc">{set.description}</span>
              {active ? <span className="sound-pack__active">✓ Active</span> : null}
            </button>
          );
        })}
      </div>
      <div className="settings-row">
        <span className="settings-row__label">Try each cue</span>
        <button type="button" className="btn" onClick={() => previewRankUpSequence(cueSet)}>
          Play pack demo
        </button>
      </div>
      <div className="cue-grid" role="group" aria-label="Preview cues">
        {CUES.map((cue) => (
          <button key={cue.id} type="button" className="cue-button" title={cue.description} data-cue={cue.id} onClick={() => playCue(cue.id, cueSet)}>
            <strong>{cue.label}</strong>
            <small>{cue.description}</small>
          </button>
        ))}
      </div>
    </>
  );
}

export const TEST_ALERT_SENT = "Test alert sent — look top-right.";
// With alerts switched off the program shows none, so the page says so instead of promising one.
export const ALERTS_OFF = "Alerts are off — switch on “Show alerts over fullscreen Arena” above to see them.";
export const PLACING_ALERT = "Drag the alert by its grip, then press Done on it.";

export function AlertButtons() {
  const alertsOn = useAppStore((s) => s.prefs.notifyTopmost);
  const [placing, setPlacing] = useState(false);
  const [status, setStatus] = useState("");

  // Placing can end from the alert itself ("Done" on it, or a real alert that replaces the preview).
  useEffect(
    () =>
      onToastMoving((moving) => {
        setPlacing(moving);
        if (!moving) setStatus("");
      }),
    [],
  );

  return (
    <div className="settings-actions">
      <button
        type="button"
        className="btn"
        onClick={() => {
          if (!useAppStore.getState().prefs.notifyTopmost) {
            setStatus(ALERTS_OFF);
            return;
          }
          showTestAlert();
          setStatus(TEST_ALERT_SENT);
        }}
      >
        Send test alert
      </button>
      <button
        type="button"
        className="btn"
        aria-pressed={placing}
        title="Real alerts are click-through, so they cannot be grabbed. This pins a sample you can drag — handy when a recording crops the corner."
        onClick={() => {
          const next = !placing;
          setPlacing(next);
          void toastMoveMode(next);
          setStatus(next ? PLACING_ALERT : "");
        }}
      >
        {placing ? "Done placing alert" : "Move alert"}
      </button>
      {status ? (
        <span className="settings-status" role="status" data-alerts={alertsOn ? "on" : "off"}>
          {status}
        </span>
      ) : null}
    </div>
  );
}
