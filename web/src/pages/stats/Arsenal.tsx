import { useMemo } from "react";
import { sortDecks, storedMainList, type DeckSummary } from "./deckSummaries";
import { mostCopied, signatureCards } from "./signatureCards";
import { ArtStrip, useResolvedCards } from "./useCardArt";

// "Your arsenal": three signature cards of each of the four most-played decks; hidden while no card
// of them has a name.
export function Arsenal({ decks, onOpen }: { decks: readonly DeckSummary[]; onOpen(key: string): void }) {
  const top = useMemo(() => sortDecks(decks, "matches", "desc").slice(0, 4), [decks]);
  const ids = useMemo(() => [...new Set(top.flatMap((d) => mostCopied(storedMainList(d), 6)))].sort((a, b) => a - b), [top]);
  const cards = useResolvedCards(ids);
  const fans = top.map((d) => ({ deck: d, cards: signatureCards(storedMainList(d), cards, 3) })).filter((f) => f.cards.length > 0);
  if (fans.length === 0) return null;
  return (
    <section className="panel arsenal">
      <h3>Your arsenal</h3>
      <p className="muted">Signature cards from the decks you've been grinding this filter.</p>
      <div className="arsenal__fans">
        {fans.map(({ deck, cards: sig }) => (
          <button key={`fan-${deck.key}`} type="button" className="fan" title={`${deck.name} — open deck stats & decklist`} onClick={() => onOpen(deck.key)}>
            <ArtStrip cards={sig} />
            <span className="text-clip">{deck.name}</span>
          </button>
        ))}
      </div>
    </section>
  );
}
