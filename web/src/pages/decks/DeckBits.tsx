// Pieces every decks page shows: tier badges, colour pips, move and record chips, and the deck card.
import { memo, type KeyboardEvent } from "react";
import { CardArtStrip } from "../../cards/CardArt";
import { pipClass } from "../../cards/pips";
import type { DeckEntry } from "../../meta/bundleTypes";
import { RowGuessMark, rowGuessTip } from "../GuessMark";
import { recordFavor, type DeckMove } from "./boardModel";
import { deckArtCards } from "./deckArt";
import type { ArchetypeRecord } from "./records";

export function TierBadge({ tier }: { tier: number | undefined }) {
  if (tier === undefined) return null;
  return <span className={`tier-badge tier-${tier}`}>Tier {tier}</span>;
}

export function ColorPips({ colors }: { colors: readonly string[] }) {
  if (colors.length === 0) return null;
  return (
    <span className="pips" role="group" aria-label={`Colors: ${colors.join(", ")}`}>
      {colors.map((c, i) => (
        <span key={`${c}-${i}`} className={`pip ${pipClass(c)}`} title={c} />
      ))}
    </span>
  );
}

const MOVE_CHIPS: Record<DeckMove, { text: string; title: string }> = {
  up: { text: "↑ rising", title: "Rank improved vs the previous meta day" },
  down: { text: "↓ falling", title: "Rank fell vs the previous meta day" },
  new: { text: "+ new", title: "New on today’s top board (wasn’t ranked yesterday)" },
};

export function MoveChip({ move }: { move: DeckMove | undefined }) {
  if (!move) return null;
  const chip = MOVE_CHIPS[move];
  return (
    <span className={`move-chip move-${move}`} title={chip.title}>
      {chip.text}
    </span>
  );
}

export function recordRate(record: ArchetypeRecord): number {
  return Math.round((record.wins / (record.wins + record.losses)) * 100);
}

// The record's guesses, in the words Matchups marks its row with; nothing without any.
export function recordGuesses(record: ArchetypeRecord): { guessed: number; games: number } | null {
  const guessed = record.guessed ?? 0;
  return guessed > 0 ? { guessed, games: record.games ?? record.wins + record.losses } : null;
}

export function RecordChip({ record, archetype, onOpen }: { record: ArchetypeRecord | null; archetype: string; onOpen: (tag: string) => void }) {
  if (!record) return null;
  const favor = recordFavor(record.wins, record.losses);
  const guesses = recordGuesses(record);
  return (
    <button
      type="button"
      className={`record-chip favor-${favor}`}
      title={`Your record vs “${archetype}”: ${record.wins}–${record.losses} (${recordRate(record)}%)${guesses ? ` · ${rowGuessTip(guesses.guessed, guesses.games)}` : ""} — open Matchups`}
      onClick={(event) => {
        event.stopPropagation();
        onOpen(archetype);
      }}
      onKeyDown={(event) => event.stopPropagation()}
    >
      you {record.wins}–{record.losses}
      {guesses ? <RowGuessMark guessed={guesses.guessed} games={guesses.games} /> : null}
    </button>
  );
}

export const rankText = (rank: number | undefined) => (rank === undefined ? "—" : `#${rank}`);

// What a deck card's tooltip says, its parts joined with " · ".
export function deckCardTitle(deck: DeckEntry, record: ArchetypeRecord | null): string {
  const parts = [`#${deck.rank ?? "—"} ${deck.name}`];
  if (deck.metaShare !== undefined) parts.push(`${deck.metaShare}% meta`);
  if (deck.tier !== undefined) parts.push(`Tier ${deck.tier}`);
  if (deck.archetype) parts.push(deck.archetype);
  if (record) parts.push(`You ${record.wins}–${record.losses} vs this tag`);
  parts.push("Click to open decklist");
  return parts.join(" · ");
}

// Enter and Space open a card that is drawn as a button.
export function activateOnKey(open: () => void) {
  return (event: KeyboardEvent) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      open();
    }
  };
}

export interface DeckCardProps {
  deck: DeckEntry;
  move: DeckMove | undefined;
  record: ArchetypeRecord | null;
  onOpen: (id: string) => void;
  onOpenMatchups: (tag: string) => void;
}

function DeckCardView({ deck, move, record, onOpen, onOpenMatchups }: DeckCardProps) {
  const archetype = deck.archetype || deck.name;
  const open = () => onOpen(deck.id);
  return (
    <div
      className="deck-card"
      role="button"
      tabIndex={0}
      data-deck-id={deck.id}
      title={deckCardTitle(deck, record)}
      onClick={open}
      onKeyDown={activateOnKey(open)}
    >
      <div className="deck-card__top">
        <span className="deck-card__rank">{rankText(deck.rank)}</span>
        <MoveChip move={move} />
        <RecordChip record={record} archetype={archetype} onOpen={onOpenMatchups} />
        <TierBadge tier={deck.tier} />
      </div>
      <div className="deck-card__name">
        <strong>{deck.name}</strong> <ColorPips colors={deck.colors} />
      </div>
      <div className="deck-card__meta" title={deck.description || deck.archetype}>
        {deck.metaShare !== undefined ? `${deck.metaShare}% · ` : ""}
        {deck.archetype}
      </div>
      <CardArtStrip cards={deckArtCards(deck)} max={4} />
    </div>
  );
}

// A deck of the board; drawn again only when its deck, move or record changes.
export const DeckCard = memo(
  DeckCardView,
  (a, b) =>
    a.deck === b.deck &&
    a.move === b.move &&
    a.record?.wins === b.record?.wins &&
    a.record?.losses === b.record?.losses &&
    a.record?.guessed === b.record?.guessed &&
    a.record?.games === b.record?.games &&
    a.onOpen === b.onOpen &&
    a.onOpenMatchups === b.onOpenMatchups,
);
