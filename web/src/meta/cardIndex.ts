// Where each card of the meta feed is played: a card's key (its name trimmed and lower-cased) to every
// deck of every format that lists it, main deck and sideboard. The command palette searches it and the
// Format Hub looks ban-listed cards up in it; both read the one index of a feed object, built once.
import type { DeckCard, DeckEntry, MetaBundle } from "./bundleTypes";
import { allDecksForFormat } from "./metaModel";

export interface CardOccurrence {
  formatId: string;
  formatName: string;
  mode: string;
  deckId: string;
  deckName: string;
  rank: number;
  tier?: number;
  metaShare?: number;
  cardName: string;
  board: "main" | "side";
  count: number;
}

export type CardIndex = ReadonlyMap<string, readonly CardOccurrence[]>;

const MISSING_RANK = 99;

export const cardKey = (name: unknown): string => (typeof name === "string" ? name.trim().toLowerCase() : "");

// A deck's rank as the feed gives it; a deck without a usable rank is ranked by its place in the list.
export function deckRank(deck: DeckEntry, position: number): number {
  return typeof deck.rank === "number" && Number.isFinite(deck.rank) && deck.rank > 0 ? deck.rank : position + 1;
}

export function compareOccurrences(a: CardOccurrence, b: CardOccurrence): number {
  if (a.formatId !== b.formatId) return a.formatId < b.formatId ? -1 : 1;
  if (a.mode !== b.mode) return a.mode < b.mode ? -1 : 1;
  return (a.rank ?? MISSING_RANK) - (b.rank ?? MISSING_RANK);
}

function build(bundle: MetaBundle): CardIndex {
  const index = new Map<string, CardOccurrence[]>();
  // A busy feed lists the same few thousand names tens of thousands of times.
  const keys = new Map<string, string>();
  const keyOf = (name: unknown): string => {
    if (typeof name !== "string") return "";
    let key = keys.get(name);
    if (key === undefined) {
      key = cardKey(name);
      keys.set(name, key);
    }
    return key;
  };
  for (const format of bundle.formats ?? []) {
    allDecksForFormat(format, bundle.decks ?? {}).forEach((deck, position) => {
      const rank = deckRank(deck, position);
      const add = (cards: readonly DeckCard[] | undefined, board: "main" | "side") => {
        for (const card of cards ?? []) {
          const key = keyOf(card?.name);
          if (key === "") continue;
          // Every occurrence has the same fields, so the index's objects share one shape.
          const occurrence: CardOccurrence = {
            formatId: format.id,
            formatName: format.name,
            mode: deck.mode,
            deckId: deck.id,
            deckName: deck.name,
            rank,
            tier: deck.tier,
            metaShare: deck.metaShare,
            cardName: card.name,
            board,
            count: card.count,
          };
          const list = index.get(key);
          if (list) list.push(occurrence);
          else index.set(key, [occurrence]);
        }
      };
      add(deck.mainboard, "main");
      add(deck.sideboard, "side");
    });
  }
  for (const list of index.values()) if (list.length > 1) list.sort(compareOccurrences);
  return index;
}

const built = new WeakMap<MetaBundle, CardIndex>();

// The card index of a feed object; the same object answers the same index without building it again.
export function metaCardIndex(bundle: MetaBundle): CardIndex {
  let index = built.get(bundle);
  if (!index) {
    index = build(bundle);
    built.set(bundle, index);
  }
  return index;
}

// The palette's name for the same index.
export const buildCardIndex = metaCardIndex;

const NONE: readonly CardOccurrence[] = [];

// A card name as a lookup compares it: trimmed, lower-cased, runs of blanks made one.
export const lookupKey = (name: unknown): string => cardKey(name).replace(/\s+/g, " ");

// Where the feed plays a card named (about) so: the occurrences of that exact name, else those of the
// first card of the index that holds the name or is held in it, else none. A blank name finds nothing,
// since every name would hold it.
export function metaListingsForCard(bundle: MetaBundle, name: string): readonly CardOccurrence[] {
  const wanted = lookupKey(name);
  if (wanted === "") return NONE;
  const index = metaCardIndex(bundle);
  const exact = index.get(wanted);
  if (exact) return exact;
  for (const [key, occurrences] of index) {
    const k = lookupKey(key);
    if (k === wanted || k.includes(wanted) || wanted.includes(k)) return occurrences;
  }
  return NONE;
}
