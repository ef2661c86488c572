// Pure helpers of the overlay and the presence pages: card grouping, draw chances, records, labels.
import type { LiveCardCount, LiveMatch } from "./liveMatch";
import { isCardImageUrl } from "../cards/cardImages";
import { costGroups } from "../cards/manaCost";
import type { Translate } from "../i18n";
import { nameSlug } from "../tracker/slug";
import type { ArchetypeSplitRow, CardMeta, HistoryMatch } from "./seams";

export { canClickThrough, detectOs, isLinux } from "../shared/os";

export type CardKind = "land" | "creature" | "spell";
export type MetaOf = (grpId: number) => CardMeta | undefined;

export interface CardRow extends LiveCardCount {
  meta?: CardMeta;
}

export interface CardGroup {
  id: CardKind;
  label: string;
  rows: CardRow[];
  remaining: number;
}

const GROUP_LABELS: Record<CardKind, string> = { land: "Lands", creature: "Creatures", spell: "Spells" };
const KIND_ORDER: CardKind[] = ["land", "creature", "spell"];

// The kind a card is listed under; a card without meta counts as a spell.
export function cardKind(meta: CardMeta | undefined): CardKind {
  if (!meta) return "spell";
  if (meta.isLand) return "land";
  return /\bCreature\b/.test(meta.typeLine) ? "creature" : "spell";
}

// The name a card row shows: its own, or "Card {grpId}" until its meta is known.
export const cardName = (grpId: number, meta: CardMeta | undefined): string => meta?.name || `Card ${grpId}`;

const byName = (a: CardRow, b: CardRow) => cardName(a.grpId, a.meta).localeCompare(cardName(b.grpId, b.meta));

// Rows with copies left, grouped into lands, creatures and spells (empty groups left out): lands by
// name; creatures and spells by mana value (unknown last), then copies left, then name.
export function groupLibrary(library: readonly LiveCardCount[], metaOf: MetaOf): CardGroup[] {
  const groups = new Map<CardKind, CardRow[]>();
  for (const row of library) {
    if (!(row.remaining > 0)) continue;
    const meta = metaOf(row.grpId);
    const kind = cardKind(meta);
    const list = groups.get(kind) ?? [];
    list.push(meta ? { ...row, meta } : { ...row });
    groups.set(kind, list);
  }
  const out: CardGroup[] = [];
  for (const id of KIND_ORDER) {
    const rows = groups.get(id);
    if (!rows) continue;
    if (id === "land") rows.sort(byName);
    else
      rows.sort((a, b) => {
        const ca = a.meta?.cmc;
        const cb = b.meta?.cmc;
        const ka = typeof ca === "number" && Number.isFinite(ca);
        const kb = typeof cb === "number" && Number.isFinite(cb);
        if (ka !== kb) return ka ? -1 : 1;
        if (ka && kb && ca !== cb) return (ca as number) - (cb as number);
        return b.remaining - a.remaining || byName(a, b);
      });
    out.push({ id, label: GROUP_LABELS[id], rows, remaining: rows.reduce((s, r) => s + r.remaining, 0) });
  }
  return out;
}

// The opponent's shown cards as groups: each id once with its count, first-seen order kept.
export function groupSeen(ids: readonly number[], metaOf: MetaOf): CardGroup[] {
  const counts = new Map<number, number>();
  for (const id of ids) if (Number.isFinite(id)) counts.set(id, (counts.get(id) ?? 0) + 1);
  return groupLibrary(
    [...counts].map(([grpId, n]) => ({ grpId, remaining: n, total: n })),
    metaOf,
  );
}

// The chance in percent (one decimal) that the next card is one of `copies`; undefined when either
// count is 0 or less, never above 100.
export function drawChance(copies: number, librarySize: number): number | undefined {
  if (!(copies > 0) || !(librarySize > 0)) return undefined;
  const pct = Math.round((copies / librarySize) * 1000) / 10;
  return Math.min(100, pct);
}

export interface LandChance {
  pct: number;
  // The percentage as written (no decimals when whole) and the land copies left.
  text: string;
  lands: number;
  label: string;
  title: string;
}

const pctText = (p: number) => (Number.isInteger(p) ? String(p) : p.toFixed(1));

// The chance that the next card is a land, with the bar's label and title.
export function landChance(lands: number, librarySize: number): LandChance | undefined {
  const pct = drawChance(lands, librarySize);
  if (pct === undefined) return undefined;
  const p = pctText(pct);
  return {
    pct,
    text: p,
    lands,
    label: `Land ${p}%`,
    title: `Next card is a land: ${p}% · ${lands} ${lands === 1 ? "land" : "lands"} left`,
  };
}

// The land chance of a library, given only when every card left has known meta: with some meta
// missing the unknown cards might be lands, so any figure would understate it.
export function libraryLandChance(library: readonly LiveCardCount[], librarySize: number, metaOf: MetaOf): LandChance | undefined {
  let lands = 0;
  for (const row of library) {
    if (!(row.remaining > 0)) continue;
    const meta = metaOf(row.grpId);
    if (!meta) return undefined;
    if (meta.isLand) lands += row.remaining;
  }
  return landChance(lands, librarySize);
}

// "Play" or "Draw" for a known play order.
export function playDrawLabel(onPlay: boolean | undefined): "Play" | "Draw" | undefined {
  if (onPlay === undefined) return undefined;
  return onPlay ? "Play" : "Draw";
}

export interface WinRecord {
  wins: number;
  losses: number;
  wr: number | undefined;
}

// Wins and losses of the matches that ended within [from, to], with the whole-percent win rate.
export function recordBetween(matches: readonly HistoryMatch[], from: number, to: number = Infinity): WinRecord {
  let wins = 0;
  let losses = 0;
  for (const m of matches) {
    if (!(m.endedAt >= from && m.endedAt <= to)) continue;
    if (m.result === "win") wins += 1;
    else if (m.result === "loss") losses += 1;
  }
  return { wins, losses, wr: winRate(wins, losses) };
}

// round(wins / (wins + losses) × 100); undefined without games.
export function winRate(wins: number, losses: number): number | undefined {
  const games = wins + losses;
  return games > 0 ? Math.round((wins / games) * 100) : undefined;
}

// A fraction as a whole percent ("" when not a finite number).
export function percentText(x: number | undefined): string {
  if (typeof x !== "number" || !Number.isFinite(x)) return "";
  return `${Math.round(Math.min(1, Math.max(0, x)) * 100)}%`;
}

// Minutes and two-digit seconds since `start` (never negative).
export function clockText(start: number, now: number): string {
  const secs = Math.max(0, Math.floor((now - start) / 1000)) || 0;
  return `${Math.floor(secs / 60)}:${String(secs % 60).padStart(2, "0")}`;
}

// The symbols of a mana cost: each "{…}" group, trimmed and upper-cased, empty ones skipped.
export function manaSymbols(cost: string | undefined): string[] {
  if (typeof cost !== "string") return [];
  return costGroups(cost.slice(0, 400))
    .map((s) => s.trim().toUpperCase())
    .filter((s) => s !== "");
}

// The colour of a mana symbol's pip: the lower-cased letter of W, U, B, R, G or C it starts with, else
// "x" (generic and variable costs).
export function pipColour(symbol: string): string {
  const c = symbol.charAt(0).toUpperCase();
  return "WUBRGC".includes(c) && c !== "" ? c.toLowerCase() : "x";
}

// The text of a mana pip: a trailing "/P" and then the first "/" removed.
export function pipText(symbol: string): string {
  return symbol.replace(/\/P$/i, "").replace("/", "");
}

export interface MatchupLine {
  rate: number;
  wins: number;
  losses: number;
  // Of the decided matches, those whose opponent was named by a guess.
  guessed: number;
  short: string;
  detail: string;
}

// The player's record against an archetype on this deck; undefined under `minGames` decided games.
// The row is the one of the same name as its slug spells it (a matchup note may spell it otherwise).
// The rate is the row's own rate when it gives one, else wins over decided games, both as whole
// percents; the detail says how many of the matches were named by a guess, as the main window does.
export function matchupLine(rows: readonly ArchetypeSplitRow[], archetype: string | undefined, t: Translate, minGames = 2): MatchupLine | undefined {
  const slug = archetype ? nameSlug(archetype) : "";
  if (!slug) return undefined;
  const row = rows.find((r) => nameSlug(r.archetype) === slug);
  if (!row) return undefined;
  const count = (n: number | undefined) => (typeof n === "number" && Number.isFinite(n) && n > 0 ? Math.floor(n) : 0);
  const wins = count(row.wins);
  const losses = count(row.losses);
  if (wins + losses < minGames) return undefined;
  const own = row.rate;
  const rate =
    typeof own === "number" && Number.isFinite(own) && own >= 0 && own <= 1 ? Math.round(own * 100) : (winRate(wins, losses) as number);
  const guessed = Math.min(count(row.guessed), wins + losses);
  const record = t("overlay.recordOnDeck", { wins, losses, rate });
  const mark = guessed >= wins + losses ? t("overlay.recordGuess") : t("overlay.recordGuessed", { guessed, games: wins + losses });
  return { rate, wins, losses, guessed, short: `${rate}% (${wins}–${losses})`, detail: guessed > 0 ? `${record} · ${mark}` : record };
}

// The number of distinct finite ids.
export function distinctCount(ids: readonly number[]): number {
  return new Set(ids.filter((id) => Number.isFinite(id))).size;
}

// Whether the sideboard tab is offered.
export function hasSideboardTab(live: Pick<LiveMatch, "bestOf" | "sideboardTotal" | "sideboard">): boolean {
  return live.bestOf > 1 || (live.sideboardTotal ?? 0) > 0 || live.sideboard.length > 0;
}

// Whether a live match has anything worth expanding the panel for.
export function liveHasContent(live: LiveMatch | null | undefined): boolean {
  if (!live || (live.phase !== "playing" && live.phase !== "ended")) return false;
  return (
    !!live.deckName?.trim() ||
    !!live.opponentName?.trim() ||
    live.library.length > 0 ||
    live.opponentSeen.length > 0 ||
    live.turn !== undefined
  );
}

// The art URL when it is an https address on the card-data service's image hosts, else undefined.
export function safeArtUrl(url: string | undefined): string | undefined {
  return typeof url === "string" && isCardImageUrl(url) ? new URL(url).href : undefined;
}
