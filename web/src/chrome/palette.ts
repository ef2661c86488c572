// The command palette's search over the meta feed: cards by name, decks by name or archetype, and the
// program's pages by label. Plain text matching only; nothing the user types is read as a pattern.
import { SIDEBAR_PAGES } from "../app/pages";
import type { TranslationKey } from "../i18n";
import type { MetaBundle } from "../meta/bundleTypes";
import { cardKey, deckRank, type CardIndex, type CardOccurrence } from "../meta/cardIndex";
import { allDecksForFormat } from "../meta/metaModel";

export const PALETTE_CARD_LIMIT = 5;
export const PALETTE_DECK_LIMIT = 5;
export const PALETTE_OCCURRENCE_ROWS = 6;

export const PALETTE_PAGES: readonly { id: string; labelKey: TranslationKey }[] = [
  ...SIDEBAR_PAGES.map((p) => ({ id: p.id, labelKey: p.labelKey })),
  { id: "glimmerfen", labelKey: "glimmerfen.title" },
];

export interface CardHit {
  name: string;
  occurrences: readonly CardOccurrence[];
}

export interface DeckHit {
  deckId: string;
  deckName: string;
  formatId: string;
  formatName: string;
  mode: string;
  rank: number;
  tier?: number;
}

export const normaliseQuery = (query: string): string => cardKey(query);

const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

// Cards whose key equals the query, then those that begin with it, then those that contain it (each
// group sorted); a blank query finds none.
export function searchCards(index: CardIndex, query: string, limit = PALETTE_CARD_LIMIT): CardHit[] {
  const q = normaliseQuery(query);
  if (q === "") return [];
  const exact: string[] = [];
  const begins: string[] = [];
  const contains: string[] = [];
  for (const key of index.keys()) {
    if (key === q) exact.push(key);
    else if (key.startsWith(q)) begins.push(key);
    else if (key.includes(q)) contains.push(key);
  }
  begins.sort(byText);
  contains.sort(byText);
  return [...exact, ...begins, ...contains].slice(0, limit).map((key) => {
    const occurrences = index.get(key)!;
    return { name: occurrences[0]!.cardName, occurrences };
  });
}

// 0 equal, 1 begins with, 2 contains, undefined no match.
function textScore(text: unknown, q: string): number | undefined {
  const t = cardKey(text);
  if (t === q) return 0;
  if (t.startsWith(q)) return 1;
  if (t.includes(q)) return 2;
  return undefined;
}

export function searchDecks(bundle: MetaBundle | null | undefined, query: string, limit = PALETTE_DECK_LIMIT): DeckHit[] {
  const q = normaliseQuery(query);
  if (!bundle || q === "") return [];
  const hits: { score: number; hit: DeckHit }[] = [];
  for (const format of bundle.formats ?? []) {
    allDecksForFormat(format, bundle.decks ?? {}).forEach((deck, position) => {
      const scores = [textScore(deck.name, q), textScore(deck.archetype, q)].filter((s): s is number => s !== undefined);
      if (scores.length === 0) return;
      const hit: DeckHit = {
        deckId: deck.id,
        deckName: deck.name,
        formatId: format.id,
        formatName: format.name,
        mode: deck.mode,
        rank: deckRank(deck, position),
      };
      if (deck.tier !== undefined) hit.tier = deck.tier;
      hits.push({ score: Math.min(...scores), hit });
    });
  }
  hits.sort(
    (a, b) =>
      a.score - b.score ||
      byText(a.hit.deckName, b.hit.deckName) ||
      byText(a.hit.formatId, b.hit.formatId) ||
      byText(a.hit.mode, b.hit.mode),
  );
  return hits.slice(0, limit).map((h) => h.hit);
}

export function searchPages(query: string, label: (key: TranslationKey) => string): { id: string; labelKey: TranslationKey }[] {
  const q = normaliseQuery(query);
  if (q === "") return [];
  return PALETTE_PAGES.filter((p) => label(p.labelKey).toLowerCase().includes(q));
}

export type PaletteRow =
  | { kind: "occurrence"; card: string; occurrence: CardOccurrence }
  | { kind: "deck"; deck: DeckHit }
  | { kind: "page"; page: string; labelKey: TranslationKey };

export interface PaletteResults {
  cards: CardHit[];
  decks: DeckHit[];
  pages: { id: string; labelKey: TranslationKey }[];
  // What Arrow Up, Arrow Down and Enter move through, in display order.
  rows: PaletteRow[];
}

export function paletteResults(
  index: CardIndex,
  bundle: MetaBundle | null | undefined,
  query: string,
  label: (key: TranslationKey) => string,
): PaletteResults {
  const cards = searchCards(index, query);
  const decks = searchDecks(bundle, query);
  const pages = searchPages(query, label);
  const rows: PaletteRow[] = [];
  for (const card of cards) {
    for (const occurrence of card.occurrences.slice(0, PALETTE_OCCURRENCE_ROWS)) rows.push({ kind: "occurrence", card: card.name, occurrence });
  }
  for (const deck of decks) rows.push({ kind: "deck", deck });
  for (const page of pages) rows.push({ kind: "page", page: page.id, labelKey: page.labelKey });
  return { cards, decks, pages, rows };
}

export const modeLabel = (mode: string): string => (mode === "bo1" ? "Bo1" : "Bo3");

// "<format> · <Bo1|Bo3> · #<rank> <deck> · <board> · <count>×"
export function occurrenceLine(o: CardOccurrence): string {
  const rank = Number.isFinite(o.rank) ? `#${o.rank} ` : "";
  return `${o.formatName} · ${modeLabel(o.mode)} · ${rank}${o.deckName} · ${o.board} · ${o.count}×`;
}

export function deckLine(d: DeckHit): string {
  return `${d.formatName} · ${modeLabel(d.mode)}${Number.isFinite(d.rank) ? ` · #${d.rank}` : ""}`;
}

// The selection after an arrow key: it stays within the rows.
export function moveSelection(selected: number, delta: number, rowCount: number): number {
  if (rowCount === 0) return 0;
  return Math.min(rowCount - 1, Math.max(0, selected + delta));
}
