// What the tracker views need to know about game card ids: names and art, the decklist text form and
// the opponent's archetype. Until the card module registers itself here nothing is known, so panels
// show "Card #{id}", no archetype, or hide.
import type { OpponentName } from "../archetypes/opponentNames";
import type { TrackedMatch } from "./types";

export interface CardFact {
  grpId: number;
  name: string;
  imageUrl?: string;
  typeLine?: string;
  manaCost?: string;
  cmc?: number;
  isLand?: boolean;
}

export interface DecklistText {
  text: string;
  unresolved: number;
}

export interface CardLookup {
  cards: Map<number, CardFact>;
  // The card service could not be reached (or kept limiting the pace), so ids still missing were not
  // asked: waiting will not name them while it stays out.
  unavailable: boolean;
}

export interface CardFacts {
  // Full records of many ids in one batch; unknown ids are missing from the answer.
  resolveArenaCards(ids: readonly number[]): Promise<Map<number, CardFact>>;
  // The same lookups, with whether the card service was out.
  lookupArenaCards(ids: readonly number[]): Promise<CardLookup>;
  // Fills the metadata cache for ids; `cachedCard` answers from it.
  warmCards(ids: readonly number[]): Promise<void>;
  cachedCard(id: number): CardFact | undefined;
  // Whether the id's lookup ended (named or not): an unnamed settled card is one no source knows.
  settledCard(id: number): boolean;
  // The import text of a tracked list with the resolved cards.
  decklistText(main: readonly number[], side: readonly number[], cards: ReadonlyMap<number, CardFact>): DecklistText;
  // The opponent of a match as every page names it (from the cards seen, as far as the cache knows
  // them), or null.
  opponentName(match: TrackedMatch): OpponentName | null;
}

const nothingKnown: CardFacts = {
  resolveArenaCards: async () => new Map(),
  lookupArenaCards: async () => ({ cards: new Map(), unavailable: false }),
  warmCards: async () => {},
  cachedCard: () => undefined,
  settledCard: () => false,
  decklistText: (main, side) => ({ text: "", unresolved: main.length + side.length }),
  opponentName: () => null,
};

let current: CardFacts = nothingKnown;

export const cardFacts = (): CardFacts => current;

// Registers the card module (or, with null, goes back to knowing nothing).
export function setCardFacts(facts: CardFacts | null): void {
  current = facts ?? nothingKnown;
}
