import { useState } from "react";
import { CSV_EXPORTING, DECKLISTS_BUILDING, exportCsvStatus, exportDecklistsStatus } from "../../tracker/exportActions";
import type { LibraryDeck } from "../../tracker/deckLibrary";

// The history's actions: the two exports with their status lines, and clearing after a question.
export function StatsActions(props: { exportDecks: readonly LibraryDeck[]; restoredCount: number; onClear(): Promise<void> }) {
  const [csv, setCsv] = useState<string | null>(null);
  const [decks, setDecks] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const runCsv = async () => {
    setCsv(CSV_EXPORTING);
    setCsv(await exportCsvStatus());
  };
  const runDecks = async () => {
    setDecks(DECKLISTS_BUILDING);
    setDecks(await exportDecklistsStatus(props.exportDecks));
  };
  return (
    <div className="stats-actions">
      <span className="action">
        <button type="button" className="btn" title="Save every match as a CSV file in your Downloads folder" onClick={() => void runCsv()}>
          Export CSV
        </button>
        {csv ? <span className="status-text selectable" role="status">{csv}</span> : null}
      </span>
      <span className="action">
        <button
          type="button"
          className="btn"
          title="Save every deck Arena has registered — all formats — as Arena import text, one file per deck, in your Downloads folder. Paste one back into Arena's Import button any time. No account needed."
          onClick={() => void runDecks()}
        >
          Export decklists
        </button>
        {decks ? <span className="status-text selectable" role="status">{decks}</span> : null}
      </span>
      {confirming ? (
        <span className="confirm" role="group" aria-label="Clear history">
          <button
            type="button"
            className="btn btn--danger"
            onClick={() => {
              setConfirming(false);
              void props.onClear();
            }}
          >
            Really delete all history
          </button>
          {props.restoredCount > 0 ? <span className="muted">This also deletes these matches from your account, on every machine.</span> : null}
          <button type="button" className="btn" onClick={() => setConfirming(false)}>
            Keep it
          </button>
        </span>
      ) : (
        <button type="button" className="btn btn--ghost" onClick={() => setConfirming(true)}>
          Clear history
        </button>
      )}
    </div>
  );
}
