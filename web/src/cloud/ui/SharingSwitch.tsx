// The sharing switch of the Account card: on, the matches feed the community numbers and the history
// and decklists are backed up; off, all of it is deleted from the account.
import { useEffect, useState } from "react";
import { useAppStore } from "../../store";

export function backupNote(decks: number): string {
  const saved = decks > 0 ? ` — ${decks} ${decks === 1 ? "list" : "lists"} saved` : "";
  return `Your match history and your own decklists are backed up with this${saved}, and both come back on any machine you sign in on. Arena's logs rotate and take old matches and lists with them; this is what survives that. Opponent names and the cards they revealed are the exception — they are never backed up or shared, so restored matches show your side only. Turning this off deletes all of it along with your shared matches.`;
}

// The switch shows the store's state of it, which every text about where the matches are kept reads.
export function SharingSwitch() {
  const on = useAppStore((s) => s.sharingOn);
  const refreshSharing = useAppStore((s) => s.refreshSharing);
  const switchSharing = useAppStore((s) => s.switchSharing);
  const [busy, setBusy] = useState(false);
  const [decks, setDecks] = useState(0);

  useEffect(() => {
    void refreshSharing();
  }, [refreshSharing]);
  useEffect(() => {
    if (!on) {
      setDecks(0);
      return;
    }
    let alive = true;
    void import("../syncRunner").then(async (runner) => {
      const list = await runner.cloudDecksNow();
      if (alive) setDecks(list.length);
    });
    return () => {
      alive = false;
    };
  }, [on]);

  const flip = async (next: boolean) => {
    setBusy(true);
    try {
      await switchSharing(next);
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
