// What the Decks and Format pages compute from the bundle: the format shown, each deck's move since the
// previous meta day, the board filter, and the charts and brief of a format's board. Pure functions.
import type { DeckEntry, FormatEntry, MetaBundle } from "../../meta/bundleTypes";
import type { MetaDiff } from "../../meta/metaDiff";
import { defaultFormat } from "../../meta/metaModel";

export type DeckMove = "new" | "up" | "down";

const nameKey = (name: string) => name.trim().toLowerCase();

// Moves of a board's decks by lower-cased name: "new" for entered decks, then "up" for risen ones, then
// "down" for fallen ones (a later list overrides an earlier one).
export function deckMoves(diff: MetaDiff | undefined, formatId: string, mode: string): Map<string, DeckMove> {
  const moves = new Map<string, DeckMove>();
  for (const change of diff?.changes ?? []) {
    if (change.formatId !== formatId || change.mode !== mode) continue;
    for (const name of change.entered) moves.set(nameKey(name), "new");
    for (const name of change.rose) moves.set(nameKey(name), "up");
    for (const name of change.fell) moves.set(nameKey(name), "down");
  }
  return moves;
}

export function moveOf(moves: Map<string, DeckMove>, deck: Pick<DeckEntry, "name">): DeckMove | undefined {
  return moves.get(nameKey(deck.name));
}

export interface FormatChoice {
  // The format the page shows.
  format: FormatEntry | undefined;
  // The id to store as the chosen format when the stored one names none of the bundle's formats.
  replaceWith: string | null;
}

// The format of the Decks page: the chosen one when the bundle has it, else the first featured one,
// else the first; a missing or unknown choice is replaced by that default.
export function chooseFormat(bundle: MetaBundle | null | undefined, chosenId: string | null | undefined): FormatChoice {
  if (!bundle || bundle.formats.length === 0) return { format: undefined, replaceWith: null };
  const chosen = chosenId ? bundle.formats.find((f) => f.id === chosenId) : undefined;
  if (chosen) return { format: chosen, replaceWith: null };
  const fallback = defaultFormat(bundle)!;
  return { format: fallback, replaceWith: fallback.id };
}

export interface BoardFilter {
  query: string;
  tier: number;
  colors: readonly string[];
}

// The decks that pass the filter bar: the tier (0 = all), every selected colour, and the trimmed,
// lower-cased query within the name, archetype or description.
export function filterBoard(decks: readonly DeckEntry[], filter: BoardFilter): DeckEntry[] {
  const query = filter.query.trim().toLowerCase();
  return decks.filter((deck) => {
    if (filter.tier !== 0 && deck.tier !== filter.tier) return false;
    if (!filter.colors.every((c) => (deck.colors as readonly string[]).includes(c))) return false;
    if (query === "") return true;
    return [deck.name, deck.archetype, deck.description].some((t) => t.toLowerCase().includes(query));
  });
}

export type Favor = "favored" | "even" | "unfavored";

// The favour of a record by win rate: at least 55% favoured, at least 45% even, else unfavoured.
export function recordFavor(wins: number, losses: number): Favor {
  const decided = wins + losses;
  const rate = decided > 0 ? wins / decided : 0;
  return rate >= 0.55 ? "favored" : rate >= 0.45 ? "even" : "unfavored";
}

export interface ShareBar {
  deck: DeckEntry;
  widthPct: number;
}

// One bar per deck, its width the share over the largest share (taken as at least 1).
export function shareBars(board: readonly DeckEntry[]): ShareBar[] {
  const largest = Math.max(1, ...board.map((d) => d.metaShare ?? 0));
  return board.map((deck) => ({ deck, widthPct: ((deck.metaShare ?? 0) / largest) * 100 }));
}

// Decks per tier 1, 2 and 3.
export function tierMix(board: readonly DeckEntry[]): [number, number, number] {
  const counts: [number, number, number] = [0, 0, 0];
  for (const deck of board) if (deck.tier === 1 || deck.tier === 2 || deck.tier === 3) counts[deck.tier - 1]++;
  return counts;
}

export const PRESSURE_COLORS = ["W", "U", "B", "R", "G", "C"] as const;
export const COLOR_NAMES: Record<(typeof PRESSURE_COLORS)[number], string> = {
  W: "White",
  U: "Blue",
  B: "Black",
  R: "Red",
  G: "Green",
  C: "Colorless",
};

// How many decks hold each colour; "C" counts decks without colours.
export function colorPressure(board: readonly DeckEntry[]): Record<(typeof PRESSURE_COLORS)[number], number> {
  const out = { W: 0, U: 0, B: 0, R: 0, G: 0, C: 0 };
  for (const deck of board) {
    if (deck.colors.length === 0) out.C++;
    for (const c of deck.colors) out[c]++;
  }
  return out;
}

const LINEAR_WORDS = ["prowess", "aggro", "landfall", "tempo", "spells", "spellemental", "heroic", "burn"];
const SLOW_WORDS = ["control", "midrange", "domain", "lessons", "excruciator", "beanstalk"];

export function averageShare(board: readonly DeckEntry[]): number {
  const sum = board.reduce((acc, d) => acc + (d.metaShare ?? 0), 0);
  return sum / Math.max(1, board.length);
}

// The four bullets of a format's brief.
export function intelBrief(board: readonly DeckEntry[], mode: string): string[] {
  const MODE = mode.toUpperCase();
  const bullets: string[] = [];
  const top = board[0];
  if (top) {
    const share = top.metaShare !== undefined ? ` at ~${top.metaShare}% meta share` : "";
    bullets.push(`${top.name} leads today’s ${MODE} board${share}.`);
  }
  const words = (d: DeckEntry) => `${d.name} ${d.archetype}`.toLowerCase();
  const linear = board.filter((d) => LINEAR_WORDS.some((w) => words(d).includes(w))).length;
  const slow = board.filter((d) => SLOW_WORDS.some((w) => words(d).includes(w))).length;
  bullets.push(`Field texture: ~${linear} linear/aggro-leaning vs ~${slow} midrange/control shells in the top 8.`);
  const avg = averageShare(board);
  bullets.push(
    `Average listed share across the 8: ${avg.toFixed(1)}% — ${avg > 8 ? "concentrated top-heavy meta" : "spread-out / diverse field"}.`,
  );
  bullets.push(
    mode === "bo1"
      ? "Bo1 rewards consistency and linear plans — expect faster shells higher on the list."
      : "Bo3 rewards interaction and sideboards — control and midrange climb when they have answers.",
  );
  return bullets;
}

// The bar of a published matchup's favour.
export function leanWidth(favor: string): number {
  return favor === "favored" ? 75 : favor === "even" ? 50 : 25;
}

export function mainboardCount(deck: Pick<DeckEntry, "mainboard">): number {
  return deck.mainboard.reduce((n, c) => n + c.count, 0);
}

export function sideboardCount(deck: Pick<DeckEntry, "sideboard">): number {
  return deck.sideboard.reduce((n, c) => n + c.count, 0);
}
