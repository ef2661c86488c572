// Candidate meta decks as inference reads them, and the facts derived from them once per deck object
// and once per candidate list, remembered for as long as the object lives.
import { colourMask } from "./colours";
import { cardNameKey } from "./nameKey";

// The fields of a meta deck that inference reads (the meta bundle's deck records have them).
export interface CandidateCard {
  name?: unknown;
  land?: unknown;
}

export interface CandidateDeck {
  id?: unknown;
  name?: unknown;
  format?: unknown;
  archetype?: unknown;
  colors?: unknown;
  mainboard?: unknown;
  sideboard?: unknown;
  keyCards?: unknown;
}

export interface DeckFacts {
  deck: CandidateDeck;
  id: string;
  // The archetype name: `archetype`, else `name`.
  archetype: string;
  // W-U-B-R-G mask of the deck's colours ("C" and anything else left out).
  colours: number;
  all: Set<string>;
  distinctive: Set<string>;
  keys: Set<string>;
  // The deck's own spelling of each name key: mainboard, else sideboard, else key card.
  spelling: Map<string, string>;
  landNames: Set<string>;
}

// One way a name key is held by a candidate, with its weight already multiplied out.
export interface Posting {
  deck: number;
  distinctive: boolean;
  weight: number;
  exclusive: boolean;
}

export interface ListFacts {
  decks: DeckFacts[];
  // Document frequency of each distinctive name.
  df: Map<string, number>;
  landNames: Set<string>;
  postings: Map<string, Posting[]>;
  // For distinctive names rare enough to imply colours: the colours every deck holding them shares.
  implied: Map<string, number>;
  // Per-deck counters reused by every scoring pass over this list (scoring is synchronous).
  scratch: { distinct: Float64Array; weighted: Float64Array; exclusive: Float64Array; landHits: Float64Array; mark: Uint8Array };
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

function cardsOf(value: unknown): CandidateCard[] {
  return Array.isArray(value) ? value.filter((c): c is CandidateCard => !!c && typeof c === "object") : [];
}

const deckMemo = new WeakMap<object, DeckFacts | null>();

// The facts of one deck, or null when it is not a usable candidate (not an object, or without an
// archetype and a name).
export function deckFacts(deck: unknown): DeckFacts | null {
  if (!deck || typeof deck !== "object") return null;
  const known = deckMemo.get(deck);
  if (known !== undefined) return known;
  const d = deck as CandidateDeck;
  const archetype = textOf(d.archetype) || textOf(d.name);
  if (archetype === "") {
    deckMemo.set(deck, null);
    return null;
  }
  const all = new Set<string>();
  const distinctive = new Set<string>();
  const keys = new Set<string>();
  const spelling = new Map<string, string>();
  const landNames = new Set<string>();
  const add = (card: CandidateCard, main: boolean) => {
    const name = textOf(card.name);
    const key = cardNameKey(name);
    if (key === "") return;
    all.add(key);
    if (!spelling.has(key)) spelling.set(key, name);
    if (card.land === true) {
      if (main) landNames.add(key);
    } else distinctive.add(key);
  };
  for (const card of cardsOf(d.mainboard)) add(card, true);
  for (const card of cardsOf(d.sideboard)) add(card, false);
  const keyCards = Array.isArray(d.keyCards) ? d.keyCards : [];
  for (const card of keyCards) {
    const name = textOf(card);
    const key = cardNameKey(name);
    if (key === "") continue;
    all.add(key);
    distinctive.add(key);
    keys.add(key);
    if (!spelling.has(key)) spelling.set(key, name);
  }
  const facts: DeckFacts = {
    deck: d,
    id: textOf(d.id),
    archetype,
    colours: colourMask(Array.isArray(d.colors) ? d.colors : []),
    all,
    distinctive,
    keys,
    spelling,
    landNames,
  };
  deckMemo.set(deck, facts);
  return facts;
}

const KEY_CARD_FACTOR = 1.65;
const EXCLUSIVE_FACTOR = 1.35;

const listMemo = new WeakMap<readonly unknown[], ListFacts>();

// The facts of a candidate list (its unusable entries left out).
export function listFacts(candidates: readonly unknown[]): ListFacts {
  const known = listMemo.get(candidates);
  if (known) return known;
  const decks: DeckFacts[] = [];
  for (const deck of candidates) {
    const facts = deckFacts(deck);
    if (facts) decks.push(facts);
  }
  const df = new Map<string, number>();
  const landNames = new Set<string>();
  for (const deck of decks) {
    for (const key of deck.distinctive) df.set(key, (df.get(key) ?? 0) + 1);
    for (const key of deck.landNames) landNames.add(key);
  }
  const n = Math.max(1, decks.length);
  const postings = new Map<string, Posting[]>();
  decks.forEach((deck, index) => {
    for (const key of deck.all) {
      const distinctive = deck.distinctive.has(key);
      const freq = df.get(key) ?? 0;
      let weight = 0;
      if (distinctive) {
        weight = Math.log((n + 1) / (freq + 0.5));
        if (deck.keys.has(key)) weight *= KEY_CARD_FACTOR;
        if (freq <= 1) weight *= EXCLUSIVE_FACTOR;
      }
      let list = postings.get(key);
      if (!list) postings.set(key, (list = []));
      list.push({ deck: index, distinctive, weight, exclusive: distinctive && freq <= 1 });
    }
  });
  const implied = new Map<string, number>();
  const rare = Math.max(2, 0.35 * decks.length);
  for (const [key, freq] of df) {
    if (freq > rare) continue;
    let shared = 31;
    for (const p of postings.get(key) ?? []) if (p.distinctive) shared &= decks[p.deck].colours;
    if (shared !== 0) implied.set(key, shared);
  }
  const size = decks.length;
  const scratch = {
    distinct: new Float64Array(size),
    weighted: new Float64Array(size),
    exclusive: new Float64Array(size),
    landHits: new Float64Array(size),
    mark: new Uint8Array(size),
  };
  const facts: ListFacts = { decks, df, landNames, postings, implied, scratch };
  listMemo.set(candidates, facts);
  return facts;
}
