import { useEffect, useState } from "react";
import { cardFacts, type CardFact } from "../../tracker/cardFacts";

const EMPTY: ReadonlyMap<number, CardFact> = new Map();

// Full card records of a set of ids, resolved in one batch; empty until (or unless) they resolve.
export function useResolvedCards(ids: readonly number[]): ReadonlyMap<number, CardFact> {
  const [cards, setCards] = useState<ReadonlyMap<number, CardFact>>(EMPTY);
  const key = ids.join(",");
  useEffect(() => {
    if (ids.length === 0) return;
    let alive = true;
    cardFacts()
      .resolveArenaCards(ids)
      .then((found) => {
        if (alive && found.size > 0) setCards(found);
      })
      .catch(() => {});
    return () => {
      alive = false;
    };
    // The ids are compared by their text, so an equal list in a new array resolves nothing again.
  }, [key]);
  return cards;
}

// A strip of card art; cards without art show their name.
export function ArtStrip({ cards }: { cards: readonly CardFact[] }) {
  if (cards.length === 0) return null;
  return (
    <span className="art-strip">
      {cards.map((c) =>
        c.imageUrl ? (
          <img key={c.grpId} src={c.imageUrl} alt={c.name} title={c.name} loading="lazy" />
        ) : (
          <span key={c.grpId} className="art-strip__name text-clip" title={c.name}>
            {c.name}
          </span>
        ),
      )}
    </span>
  );
}
