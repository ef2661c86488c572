import { useMemo } from "react";
import { useAppStore } from "../../store";
import type { DeckDetailProps } from "./slots";
import { MatchHistory } from "./MatchHistory";
import { BreakdownPanel, QueueRecordPanel, StatTilesPanel } from "./panels";
import { breakdownRows, recordPerQueue, statTiles } from "./statsModel";

// My Stats' own view of one deck: its tiles, breakdown with queue and season rows, record per queue and
// match history; the full deck detail takes this place when it is there.
export function DeckView({ deck, onBack, now, runStart }: DeckDetailProps & { now: number; runStart: number | undefined }) {
  const openStatsDeck = useAppStore((s) => s.openStatsDeck);
  const openMatchupTag = useAppStore((s) => s.openMatchupTag);
  const visible = useMemo(
    () => (runStart === undefined ? deck.matches : deck.matches.filter((m) => m.endedAt >= runStart)),
    [deck.matches, runStart],
  );
  return (
    <section className="deck-view" data-deck={deck.key}>
      <button type="button" className="link" onClick={onBack}>
        ‹ All decks
      </button>
      <h2 className="text-clip" title={deck.name}>
        {deck.name}
        {deck.runActive ? <span className="badge">run</span> : null}
      </h2>
      {visible.length === 0 ? (
        <p className="muted">{`The counter is at zero — your next match with ${deck.name} starts the new record.`}</p>
      ) : (
        <>
          <StatTilesPanel tiles={statTiles(visible)} />
          <BreakdownPanel rows={breakdownRows(visible, true)} />
          <QueueRecordPanel rows={recordPerQueue(visible)} />
          <MatchHistory matches={visible} now={now} onOpenDeck={openStatsDeck} onOpenArchetype={openMatchupTag} />
        </>
      )}
    </section>
  );
}
