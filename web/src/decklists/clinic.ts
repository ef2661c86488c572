// The deck clinic: a list compared card by card with the closest ranked list of today's meta feed.
import { namedCardKey } from "../cards/cardService";
import { decksForMode } from "../meta/metaModel";
import type { DeckCard, DeckEntry, MetaBundle, PlayMode } from "../meta/bundleTypes";

export type CardKind = "creature" | "instant" | "sorcery" | "enchantment" | "artifact" | "planeswalker" | "battle";

export interface ClinicEntry {
  name: string;
  count: number;
  cmc?: number;
  land: boolean;
  type?: CardKind;
  typeLine?: string;
}

export interface DiffRow {
  name: string;
  yours: number;
  ranked: number;
}

export interface BoardDifference {
  cardsOff: number;
  yoursTotal: number;
  rankedTotal: number;
  extras: DiffRow[];
  missing: DiffRow[];
  counts: DiffRow[];
  identical: boolean;
}

export interface ClinicResult {
  mode: PlayMode;
  formatId: string | null;
  rankedName: string | null;
  rankedId: string | null;
  nameWasOverridden: boolean;
  namedMatch: { name: string; formatId: string } | null;
  main: BoardDifference | null;
  side: BoardDifference | null;
  emptyReason?: string;
}

export const NO_META = "Meta feed not loaded yet — open Decks once so today’s board is available.";
export const NO_MAIN = "No stored Arena mainboard on this deck yet. Play a match with the list so MLG can read game-1 submission.";
export const NO_RANKED = "No ranked lists for this mode in today’s feed.";

const KINDS: CardKind[] = ["creature", "instant", "sorcery", "enchantment", "artifact", "planeswalker", "battle"];

// The first card kind named in the front face of a type line, any case.
export function cardKind(typeLine: string | undefined): CardKind | undefined {
  const front = (typeLine ?? "").split("//")[0].toLowerCase();
  let best: { kind: CardKind; at: number } | undefined;
  for (const kind of KINDS) {
    const at = front.search(new RegExp(`\\b${kind}\\b`));
    if (at >= 0 && (!best || at < best.at)) best = { kind, at };
  }
  return best?.kind;
}

const wholeCount = (n: unknown) => (typeof n === "number" && Number.isFinite(n) && n > 0 ? Math.floor(n) : 0);

interface Tally {
  count: number;
  name: string;
}

function tally(entries: readonly { name: string; count: number }[]): Map<string, Tally> {
  const out = new Map<string, Tally>();
  for (const e of Array.isArray(entries) ? entries : []) {
    if (!e || typeof e.name !== "string") continue;
    const key = namedCardKey(e.name);
    if (key === "") continue;
    const t = out.get(key);
    if (t) t.count += wholeCount(e.count);
    else out.set(key, { count: wholeCount(e.count), name: e.name.trim() });
  }
  return out;
}

const totalOf = (t: Map<string, Tally>) => [...t.values()].reduce((n, x) => n + x.count, 0);

// Half the summed count differences per name key, without the rows (the closest-list search).
export function cardsOffBetween(yours: ReadonlyMap<string, Tally>, ranked: ReadonlyMap<string, Tally>): number {
  let diff = 0;
  for (const [key, t] of yours) diff += Math.abs(t.count - (ranked.get(key)?.count ?? 0));
  for (const [key, t] of ranked) if (!yours.has(key)) diff += t.count;
  return diff / 2;
}

// Your list against a ranked one: cards off, totals and the extra, missing and different-count rows
// (each by name key).
export function boardDifference(yours: readonly { name: string; count: number }[], ranked: readonly { name: string; count: number }[]): BoardDifference {
  const a = tally(yours);
  const b = tally(ranked);
  const keys = [...new Set([...a.keys(), ...b.keys()])].sort();
  const extras: DiffRow[] = [];
  const missing: DiffRow[] = [];
  const counts: DiffRow[] = [];
  let diff = 0;
  for (const key of keys) {
    const y = a.get(key)?.count ?? 0;
    const r = b.get(key)?.count ?? 0;
    if (y === r) continue;
    diff += Math.abs(y - r);
    const row = { name: a.get(key)?.name ?? b.get(key)?.name ?? key, yours: y, ranked: r };
    if (r === 0) extras.push(row);
    else if (y === 0) missing.push(row);
    else counts.push(row);
  }
  return {
    cardsOff: diff / 2,
    yoursTotal: totalOf(a),
    rankedTotal: totalOf(b),
    extras,
    missing,
    counts,
    identical: diff === 0,
  };
}

// Each ranked deck's tallies, remembered per deck object so a page's repeated searches count once.
const deckTallies = new WeakMap<object, Map<string, Tally>>();
function tallyOfDeck(deck: DeckEntry): Map<string, Tally> {
  let t = deckTallies.get(deck);
  if (!t) deckTallies.set(deck, (t = tally(deck.mainboard)));
  return t;
}

// 2 when the preferred name's key equals the deck's name or archetype key, 1 when one holds the
// other, else 0.
export function nameScore(preferred: string | null | undefined, deck: Pick<DeckEntry, "name" | "archetype">): number {
  const want = namedCardKey(preferred ?? "");
  if (want === "") return 0;
  let best = 0;
  for (const n of [deck.name, deck.archetype]) {
    const key = namedCardKey(typeof n === "string" ? n : "");
    if (key === "") continue;
    if (key === want) return 2;
    if (key.includes(want) || want.includes(key)) best = 1;
  }
  return best;
}

export interface RankedChoice {
  deck: DeckEntry;
  formatId: string;
  cardsOff: number;
}

function boardsOf(meta: MetaBundle | null | undefined, mode: PlayMode): { deck: DeckEntry; formatId: string }[] {
  if (!meta || !Array.isArray(meta.formats)) return [];
  const out: { deck: DeckEntry; formatId: string }[] = [];
  for (const format of meta.formats) {
    for (const deck of decksForMode(format, mode, meta.decks ?? {})) {
      if (Array.isArray(deck.mainboard) && deck.mainboard.length > 0) out.push({ deck, formatId: format.id });
    }
  }
  return out;
}

// Whether today's feed has any ranked list to compare with, in either mode: without one a clinic has
// nothing to show but its own controls.
export function hasRankedLists(meta: MetaBundle | null | undefined): boolean {
  return boardsOf(meta, "bo1").length > 0 || boardsOf(meta, "bo3").length > 0;
}

// The ranked list nearest to your main across the meta's boards of the mode: the fewest cards off,
// then the better name score, then a deck of the preferred format.
export function closestRankedList(
  main: readonly { name: string; count: number }[],
  meta: MetaBundle | null | undefined,
  mode: PlayMode,
  preferredFormat?: string | null,
  preferredName?: string | null,
): RankedChoice | null {
  const yours = tally(main);
  let best: (RankedChoice & { score: number; preferred: boolean }) | null = null;
  for (const { deck, formatId } of boardsOf(meta, mode)) {
    const cardsOff = cardsOffBetween(yours, tallyOfDeck(deck));
    const score = nameScore(preferredName, deck);
    const preferred = !!preferredFormat && formatId === preferredFormat;
    if (
      !best ||
      cardsOff < best.cardsOff ||
      (cardsOff === best.cardsOff && (score > best.score || (score === best.score && preferred && !best.preferred)))
    ) {
      best = { deck, formatId, cardsOff, score, preferred };
    }
  }
  return best ? { deck: best.deck, formatId: best.formatId, cardsOff: best.cardsOff } : null;
}

// The deck of the mode whose name fits best (a positive name score, the first on a tie).
export function namedMatch(name: string, meta: MetaBundle | null | undefined, mode: PlayMode): { name: string; formatId: string } | null {
  let best: { name: string; formatId: string; score: number } | null = null;
  for (const { deck, formatId } of boardsOf(meta, mode)) {
    const score = nameScore(name, deck);
    if (score > 0 && (!best || score > best.score)) best = { name: deck.name, formatId, score };
  }
  return best ? { name: best.name, formatId: best.formatId } : null;
}

const sideOf = (deck: DeckEntry): readonly DeckCard[] => (Array.isArray(deck.sideboard) ? deck.sideboard : []);

// The clinic's answer for a list: the empty reason when there is nothing to compare, else the
// closest ranked list with the main (and, when both have one, the sideboard) difference.
export function clinicResult(
  deckName: string,
  main: readonly ClinicEntry[],
  side: readonly ClinicEntry[],
  meta: MetaBundle | null | undefined,
  mode: PlayMode,
  preferredFormat?: string | null,
): ClinicResult {
  const empty = (emptyReason: string): ClinicResult => ({
    mode,
    formatId: null,
    rankedName: null,
    rankedId: null,
    nameWasOverridden: false,
    namedMatch: null,
    main: null,
    side: null,
    emptyReason,
  });
  if (!meta) return empty(NO_META);
  if (main.length === 0) return empty(NO_MAIN);
  const closest = closestRankedList(main, meta, mode, preferredFormat, deckName);
  if (!closest) return empty(NO_RANKED);
  const named = namedMatch(deckName, meta, mode);
  const rankedSide = sideOf(closest.deck);
  return {
    mode,
    formatId: closest.formatId,
    rankedName: closest.deck.name,
    rankedId: closest.deck.id,
    nameWasOverridden: named !== null && named.name !== closest.deck.name,
    namedMatch: named,
    main: boardDifference(main, closest.deck.mainboard),
    side: side.length > 0 && rankedSide.length > 0 ? boardDifference(side, rankedSide) : null,
  };
}

// A number of cards, whole or with one decimal.
export function cardCount(n: number): string {
  return Number.isInteger(n) ? String(n) : n.toFixed(1);
}

// "3 cards off", "1 card off", "1.5 cards off".
export function cardsOffLabel(n: number): string {
  return `${cardCount(n)} ${n === 1 ? "card" : "cards"} off`;
}

// The signed change of a row: yours minus ranked, "+" before positive values.
export function rowChange(row: DiffRow): string {
  const d = row.yours - row.ranked;
  return d > 0 ? `+${d}` : d < 0 ? `−${-d}` : "0";
}

// The clinic as plain text for the clipboard.
export function clinicDiffText(deckName: string, result: ClinicResult): string {
  const mode = result.mode.toUpperCase();
  const lines = [
    result.rankedName
      ? `${deckName} vs ${result.rankedName} (${result.formatId ?? "?"} ${mode})`
      : `${deckName} vs today’s ranked board`,
  ];
  if (result.emptyReason) lines.push(result.emptyReason);
  else {
    const board = (label: string, d: BoardDifference | null) => {
      if (!d) return;
      if (d.identical) {
        lines.push(`${label}: same ${d.rankedTotal}`);
        return;
      }
      lines.push(`${label}: ${cardCount(d.cardsOff)} ${d.cardsOff === 1 ? "card" : "cards"} off the ranked ${d.rankedTotal}`);
      for (const r of d.extras) lines.push(`  + you ${r.yours} ${r.name} (ranked 0)`);
      for (const r of d.counts) lines.push(`  ${r.yours > r.ranked ? "+" : "−"} ${r.name} — you ${r.yours}, ranked ${r.ranked}`);
      for (const r of d.missing) lines.push(`  − ranked ${r.ranked} ${r.name} (you 0)`);
    };
    board("Main", result.main);
    board("Side", result.side);
  }
  lines.push("— Marrowlight · real ranked lists only, no invented cards");
  return lines.join("\n");
}
