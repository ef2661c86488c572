import { useCallback, type ReactNode } from "react";
import { overlaySetEnabled, overlaySetPostMatch, overlaySetWindowMode, toastMoveMode, toastSetEnabled } from "../bridge/commands";
import { overlaySetClickThrough, presenceOpenMain } from "../bridge/companionWindows";
import { useLocale } from "../i18n";
import { useCompanionFrame } from "./frame";
import { canClickThrough } from "./overlayModel";
import { writeOverlayPrefs, type OverlayPrefs, type OverlayPrefsPatch } from "./overlayPrefs";

// The shared preferences as the presence pages use them: the current record and a patch that stores
// a change (announced to the other windows) and reads it back.
export function usePresencePrefs(): { prefs: OverlayPrefs; patch: (p: OverlayPrefsPatch) => void } {
  const [prefs, reread] = useCompanionFrame();
  const patch = useCallback(
    (p: OverlayPrefsPatch) => {
      writeOverlayPrefs(p);
      reread();
    },
    [reread],
  );
  return { prefs, patch };
}

// One switch of the menu: a checkbox that hands its new state to `onSet`.
function PrefCheckbox(props: { tab: number | undefined; checked: boolean; onSet: (on: boolean) => void; children: ReactNode }) {
  return (
    <label>
      <input type="checkbox" tabIndex={props.tab} checked={props.checked} onChange={(e) => props.onSet(e.currentTarget.checked)} />
      {props.children}
    </label>
  );
}

export interface PresenceMenuPanelProps {
  prefs: OverlayPrefs;
  patch: (p: OverlayPrefsPatch) => void;
  onRequestClose: () => void;
  // A copy for measuring: hidden from assistive technology and the tab order, its controls do nothing.
  inert?: boolean;
  fillWindow?: boolean;
}

// The overlay settings menu of the presence badge.
export function PresenceMenuPanel(props: PresenceMenuPanelProps) {
  const { t } = useLocale();
  const { prefs, inert = false, fillWindow = false } = props;
  const act = (fn: () => void) => () => {
    if (!inert) fn();
  };
  const patch = (p: OverlayPrefsPatch) => props.patch(p);
  const tab = inert ? -1 : undefined;
  const companion = prefs.windowMode === "companion";
  const pct = Math.round(prefs.opacity * 100);
  return (
    <div
      className={`presence-menu${fillWindow ? " is-window" : ""}`}
      role={inert ? undefined : "dialog"}
      aria-label={inert ? undefined : t("presence.menuAria")}
      aria-hidden={inert ? true : undefined}
      style={fillWindow ? undefined : { width: 246 }}
    >
      <div className="presence-menu__head">
        <span>{t("presence.title")}</span>
        <button type="button" tabIndex={tab} aria-label={t("presence.close")} title={t("presence.close")} onClick={act(props.onRequestClose)}>
          ×
        </button>
      </div>
      <PrefCheckbox
        tab={tab}
        checked={prefs.overlayEnabled}
        onSet={(on) =>
          act(() => {
            patch({ overlayEnabled: on });
            void overlaySetEnabled(on);
          })()
        }
      >
        {t("presence.inGame")}
      </PrefCheckbox>
      <label>
        <input
          type="radio"
          tabIndex={tab}
          name={inert ? "mlg-ov-mode-measure" : "mlg-ov-mode"}
          checked={!companion}
          onChange={act(() => {
            patch({ overlayWindowMode: "overlay", overlayWindowModeChosen: true });
            void overlaySetWindowMode(false);
          })}
        />
        {t("presence.hud")}
      </label>
      <label>
        <input
          type="radio"
          tabIndex={tab}
          name={inert ? "mlg-ov-mode-measure" : "mlg-ov-mode"}
          checked={companion}
          onChange={act(() => {
            patch({ overlayWindowMode: "companion", overlayWindowModeChosen: true });
            void overlaySetWindowMode(true);
          })}
        />
        {t("presence.normal")}
      </label>
      <PrefCheckbox
        tab={tab}
        checked={prefs.postMatch}
        onSet={(on) =>
          act(() => {
            patch({ overlayPostMatch: on });
            void overlaySetPostMatch(on);
          })()
        }
      >
        {t("presence.postMatch")}
      </PrefCheckbox>
      <label className="presence-menu__opacity">
        {t("presence.opacity")}
        <input
          type="range"
          tabIndex={tab}
          min={55}
          max={100}
          step={1}
          value={pct}
          aria-label={t("presence.opacityAria")}
          onChange={(e) => {
            const v = Number(e.currentTarget.value);
            act(() => patch({ overlayOpacity: v / 100 }))();
          }}
        />
        <span>{pct}%</span>
      </label>
      <div className="presence-menu__section">{t("presence.alerts")}</div>
      <PrefCheckbox
        tab={tab}
        checked={prefs.notifyTopmost}
        onSet={(on) =>
          act(() => {
            patch({ notifyTopmost: on });
            void toastSetEnabled(on);
          })()
        }
      >
        {t("presence.overFullscreen")}
      </PrefCheckbox>
      <button
        type="button"
        tabIndex={tab}
        title={t("presence.moveAlertTitle")}
        onClick={act(() => {
          props.onRequestClose();
          void toastMoveMode(true);
        })}
      >
        {t("presence.moveAlert")}
      </button>
      {canClickThrough() && (
        <button
          type="button"
          tabIndex={tab}
          title={t("overlay.clickThroughTitle")}
          onClick={act(() => {
            patch({ overlayClickThrough: true });
            void overlaySetClickThrough(true);
            props.onRequestClose();
          })}
        >
          {t("overlay.clickThrough")} <small>{t("overlay.clickThroughUndo")}</small>
        </button>
      )}
      <button
        type="button"
        tabIndex={tab}
        onClick={act(() => {
          props.onRequestClose();
          void presenceOpenMain();
        })}
      >
        {t("presence.openMain")}
      </button>
    </div>
  );
}
