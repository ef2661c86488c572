import type { PlayMode } from "../prefs/prefs";

// The Bo1/Bo3 switch: the top bar's for the board shown, Settings' for the board the app opens on.
export function ModeSwitch({ mode, onChange }: { mode: PlayMode; onChange(mode: PlayMode): void }) {
  return (
    <div className="segmented" role="group" aria-label="Best of mode">
      {(["bo1", "bo3"] as const).map((m) => (
        <button key={m} type="button" aria-pressed={mode === m} className={mode === m ? "is-active" : ""} onClick={() => onChange(m)}>
          {m === "bo1" ? "Bo1" : "Bo3"}
        </button>
      ))}
    </div>
  );
}
