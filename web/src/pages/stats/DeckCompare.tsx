import { percentLabel, verdictClass } from "../../tracker/records";
import type { ComparedDeck } from "./statsModel";

function Card({ deck, onOpen }: { deck: ComparedDeck; onOpen(key: string): void }) {
  const r = deck.record;
  return (
    <div className="compare-card">
      <h4 className="text-clip" title={deck.name}>
        {deck.name}
      </h4>
      <p>
        <strong>{`${r.wins}W ${r.losses}L`}</strong> <span className={verdictClass(r.rate)}>{percentLabel(r.rate)}</span>
      </p>
      <p>{`Play WR: ${percentLabel(deck.playRate)}`}</p>
      <p>{`Draw WR: ${percentLabel(deck.drawRate)}`}</p>
      <p>{`Last 10: ${percentLabel(deck.last10Rate)}`}</p>
      <p>{`Peak: ${deck.peak ?? "—"}`}</p>
      <button type="button" className="btn btn--small" onClick={() => onOpen(deck.key)}>
        <span className="text-clip">{`Open ${deck.name}`}</span>
      </button>
    </div>
  );
}

// Two decks side by side.
export function DeckCompare({ pair, onBack, onOpen }: { pair: [ComparedDeck, ComparedDeck]; onBack(): void; onOpen(key: string): void }) {
  return (
    <section className="panel deck-compare">
      <button type="button" className="link" onClick={onBack}>
        ‹ Back to deck
      </button>
      <h2>Deck compare</h2>
      <div className="compare-cards">
        <Card deck={pair[0]} onOpen={onOpen} />
        <Card deck={pair[1]} onOpen={onOpen} />
      </div>
    </section>
  );
}
