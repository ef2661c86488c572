// The sharing switch of the Account card: on, the matches feed the community numbers and the history
// and decklists are backed up; off, all of it is deleted from the account.
import { useEffect, useState } from "react";
import { useAppStore } from "../../store";
import { clearCloudDeckCache } from "../cloudDecks";

export function backupNote(decks: number): string {
  const saved = decks > 0 ? ` — ${decks} ${decks === 1 ? "list" : "lists"} saved` : "";
  return `Your match history and your own decklists are backed up with this${saved}, and both come back on any machine you sign in on. Arena's logs rotate and take old matches and lists with them; this is what survives that. Opponent names and the cards they revealed are the exception — they stay on the PC that saw them and are never uploaded, so restored matches show your side only. Turning this off deletes all of it along with your shared matches.`;
}

export function SharingSwitch() {
  const setAuthResult = useAppStore((s) => s.setAuthResult);
  const [on, setOn] = useState<boolean | null>(null);
  const [busy, setBusy] = useState(false);
  const [decks, setDecks] = useState(0);

  useEffect(() => {
    let alive = true;
    void import("../sync").then(async (sync) => {
      const enabled = await sync.isCloudEnabled();
      if (!alive) return;
      setOn(enabled);
      if (enabled) {
        const runner = await import("../syncRunner");
        const list = await runner.cloudDecksNow();
        if (alive) setDecks(list.length);
      }
    });
    return () => {
      alive = false;
    };
  }, []);

  const flip = async (next: boolean) => {
    const before = on;
    setBusy(true);
    setOn(next);
    if (!next) setDecks(0);
    try {
      const sync = await import("../sync");
      await sync.setCloudEnabled(next);
      clearCloudDeckCache();
      const store = useAppStore.getState();
      if (next) {
        void store.syncCloudMatches?.();
        void store.restoreCloudHistory();
      } else {
        store.forgetRestoredHistory();
      }
    } catch (err) {
      setOn(before);
      setAuthResult({ status: "error", message: err instanceof Error && err.message ? err.message : "Could not update sharing." });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="cloud-sharing">
      <label className="cloud-switch">
        <input type="checkbox" checked={on === true} disabled={busy || on === null} onChange={(e) => void flip(e.currentTarget.checked)} />
        <span>
          <strong>Share my matches, get community matchup data</strong>
          <em>A trade, not a grab — your results feed the shared winrates, and you get everyone else's back</em>
        </span>
      </label>
      {on ? <p className="muted small">{backupNote(decks)}</p> : null}
    </div>
  );
}
