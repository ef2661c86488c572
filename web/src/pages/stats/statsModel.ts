// My Stats' page model: everything the page shows, computed from the match list, the fresh-run
// table and the two filters. Pure, and the reference of the folded model the page reads
// (`statsFold.ts`), which answers the same per list without a pass over the whole history per ask.
import { parseRank, rankLabel, type RankRecord } from "../../tracker/rank";
import { queueLabel } from "../../tracker/queue";
import {
  deckKey,
  isDecidedMatch,
  matchRecord,
  mulliganSplit,
  playDrawSplit,
  currentStreak,
  tenMatchRuns,
  type MatchRecord,
} from "../../tracker/records";
import { DAY_MS } from "../../meta/calendar";
import { currentSeasonKey, localMidnight, seasonKey, seasonKeyReader, seasonLabel } from "../../tracker/time";
import type { TrackedMatch } from "../../tracker/types";
import { deckSummaries, runOnlySummary, runVisible, type DeckSummary } from "./deckSummaries";

const seasonCache = new WeakMap<TrackedMatch, string>();

type SeasonRead = (ms: number) => string;

// The season key of a match (the local month of its end), remembered per record.
export function matchSeason(m: TrackedMatch, read: SeasonRead = seasonKey): string {
  let key = seasonCache.get(m);
  if (key === undefined) {
    key = read(m.endedAt);
    seasonCache.set(m, key);
  }
  return key;
}

export type TimeFilter = string;

// Distinct season keys of a list, newest first.
export function seasonKeysOf(matches: readonly TrackedMatch[], read: SeasonRead = seasonKeyReader()): string[] {
  const keys = new Set<string>();
  for (const m of matches) {
    const k = matchSeason(m, read);
    if (k !== "") keys.add(k);
  }
  return [...keys].sort((a, b) => (a < b ? 1 : a > b ? -1 : 0));
}

// The time filter in force: the chosen one, else this season when it has matches, else "all".
export function effectiveTimeFilter(chosen: TimeFilter | null, seasons: readonly string[], now: number): TimeFilter {
  if (chosen !== null) return chosen;
  const current = currentSeasonKey(now);
  return seasons.includes(current) ? current : "all";
}

// Season chips that fit the filter bar's one row: the newest seasons; a long history folds the older
// ones into one choice.
export const SEASON_CHIPS = 6;

export interface SeasonFold {
  chips: string[];
  folded: string[];
}

// The newest `shown` season keys as chips and the rest, still newest first, for the choice.
export function foldSeasons(seasons: readonly string[], shown = SEASON_CHIPS): SeasonFold {
  const n = Math.max(0, shown);
  return { chips: seasons.slice(0, n), folded: seasons.slice(n) };
}

// The matches a time filter keeps: all, the last 24 hours, or one season.
export function filterByTime(
  matches: readonly TrackedMatch[],
  filter: TimeFilter,
  now: number,
  read: SeasonRead = seasonKeyReader(),
): TrackedMatch[] {
  if (filter === "all") return matches as TrackedMatch[];
  if (filter === "today") return matches.filter((m) => m.endedAt > now - DAY_MS && m.endedAt <= now);
  return matches.filter((m) => matchSeason(m, read) === filter);
}

export interface Insight {
  kind: "good" | "warning" | "neutral";
  label: string;
  detail: string;
  deckKey: string | null;
}

function deckNameOf(key: string, matches: readonly TrackedMatch[]): string {
  for (const m of matches) if (deckKey(m) === key && typeof m.deckName === "string" && m.deckName !== "") return m.deckName;
  return "Unknown deck";
}

const pct = (rate: number) => Math.round(rate * 100);
const byEndAsc = (a: TrackedMatch, b: TrackedMatch) => a.endedAt - b.endedAt;

// Whether a list is newest first by end time, equal ends in any order.
function isNewestFirst(list: readonly TrackedMatch[]): boolean {
  for (let i = 1; i < list.length; i += 1) if (list[i].endedAt > list[i - 1].endedAt) return false;
  return true;
}

// A list in play order (oldest `endedAt` first). Lists come newest first, usually already in end
// order, and then reversing is all it takes.
export function oldestFirst(list: readonly TrackedMatch[]): TrackedMatch[] {
  return isNewestFirst(list) ? [...list].reverse() : [...list].sort(byEndAsc);
}

// Up to six insight chips over the decided matches of the time-filtered list.
export function insightChips(matches: readonly TrackedMatch[]): Insight[] {
  const decided = matches.filter(isDecidedMatch);
  const chips: Insight[] = [];
  const perDeck = new Map<string, MatchRecord & { key: string }>();
  const groups = new Map<string, TrackedMatch[]>();
  for (const m of decided) {
    const key = deckKey(m);
    let g = groups.get(key);
    if (!g) groups.set(key, (g = []));
    g.push(m);
  }
  for (const [key, list] of groups) if (list.length >= 5) perDeck.set(key, { key, ...matchRecord(list) });
  let cold: (MatchRecord & { key: string }) | null = null;
  let hot: (MatchRecord & { key: string }) | null = null;
  for (const r of perDeck.values()) {
    if (cold === null || r.rate! < cold.rate!) cold = r;
    if (hot === null || r.rate! > hot.rate!) hot = r;
  }
  if (cold && cold.rate! < 0.45) {
    chips.push({ kind: "warning", label: "Cold deck", detail: `${deckNameOf(cold.key, matches)} · ${pct(cold.rate!)}% (${cold.decided}g)`, deckKey: cold.key });
  }
  if (hot && hot.rate! >= 0.55) {
    chips.push({ kind: "good", label: "Hot deck", detail: `${deckNameOf(hot.key, matches)} · ${pct(hot.rate!)}% (${hot.decided}g)`, deckKey: hot.key });
  }
  const split = playDrawSplit(decided);
  // The gap is play minus draw: its size decides whether it is worth a chip, its sign which side.
  if (split.play.games >= 5 && split.draw.games >= 5 && split.gap !== null && Math.abs(split.gap) >= 0.08) {
    chips.push({
      kind: "neutral",
      label: split.gap > 0 ? "Play-skewed" : "Draw-skewed",
      detail: `Play ${pct(split.play.rate!)}% · Draw ${pct(split.draw.rate!)}% · game-level`,
      deckKey: null,
    });
  }
  const ordered = oldestFirst(decided);
  const runs = tenMatchRuns(ordered);
  if (runs) {
    const { best, worst } = runs;
    if (best / 10 >= 0.7) chips.push({ kind: "good", label: "Hot stretch", detail: `Best 10 · ${best * 10}% (${best}–${10 - best})`, deckKey: null });
    if (worst / 10 <= 0.3) chips.push({ kind: "warning", label: "Cold stretch", detail: `Worst 10 · ${worst * 10}% (${worst}–${10 - worst})`, deckKey: null });
  }
  let losses = 0;
  for (let i = ordered.length - 1; i >= 0 && ordered[i].result === "loss"; i -= 1) losses += 1;
  if (losses >= 3) {
    const newest = ordered[ordered.length - 1];
    const name = typeof newest.deckName === "string" && newest.deckName !== "" ? newest.deckName : "Unknown deck";
    chips.push({ kind: "warning", label: `${losses}L streak`, detail: name, deckKey: deckKey(newest) });
  }
  return chips.slice(0, 6);
}

export interface SeasonStory {
  games: number;
  record: MatchRecord;
  peak: RankRecord | null;
  bestDeck: { key: string; name: string; rate: number } | null;
}

// Games, record, peak rank and the best deck (three or more decided matches) of a list.
export function seasonStory(matches: readonly TrackedMatch[]): SeasonStory {
  let peak: RankRecord | null = null;
  const groups = new Map<string, TrackedMatch[]>();
  for (const m of matches) {
    const r = parseRank(m.myRank);
    if (r && (peak === null || r.score > peak.score)) peak = r;
    if (!isDecidedMatch(m)) continue;
    const key = deckKey(m);
    let g = groups.get(key);
    if (!g) groups.set(key, (g = []));
    g.push(m);
  }
  let bestDeck: SeasonStory["bestDeck"] = null;
  for (const [key, list] of groups) {
    if (list.length < 3) continue;
    const rate = matchRecord(list).rate!;
    if (bestDeck === null || rate > bestDeck.rate) bestDeck = { key, name: deckNameOf(key, matches), rate };
  }
  return { games: matches.length, record: matchRecord(matches), peak, bestDeck };
}

export interface StatTiles {
  count: number;
  record: MatchRecord;
  lastResults: TrackedMatch[];
  lastRank: string | null;
}

// The four stat tiles over the shown matches.
export function statTiles(shown: readonly TrackedMatch[]): StatTiles {
  const ranked = shown.find((m) => typeof m.myRank === "string" && m.myRank.trim() !== "");
  return { count: shown.length, record: matchRecord(shown), lastResults: shown.slice(0, 10), lastRank: ranked?.myRank ?? null };
}

export interface TodayTiles {
  today: MatchRecord;
  streak: { result: "win" | "loss"; count: number } | null;
  trend: number[];
}

// Today's record (the local calendar day), the current streak and the rolling-10 trend.
export function todayTiles(shown: readonly TrackedMatch[], now: number): TodayTiles | null {
  const decided = oldestFirst(shown.filter(isDecidedMatch));
  const midnight = localMidnight(now);
  const today = matchRecord(decided.filter((m) => m.endedAt >= midnight && m.endedAt <= now));
  const streak = currentStreak(decided);
  if (today.decided === 0 && streak === null) return null;
  const trend: number[] = [];
  let wins = 0;
  for (let i = 0; i < decided.length; i += 1) {
    if (decided[i].result === "win") wins += 1;
    if (i >= 10 && decided[i - 10].result === "win") wins -= 1;
    trend.push(wins / Math.min(10, i + 1));
  }
  return { today, streak, trend };
}

export const TREND_MAX_POINTS = 428;

// The points of the trend line in its 220 × 44 box. A long history is drawn with at most two points
// per unit of the line's width, evenly spaced and always ending at the newest value.
export function trendPoints(values: readonly number[]): string {
  if (values.length < 2) return "";
  let drawn: readonly number[] = values;
  if (values.length > TREND_MAX_POINTS) {
    const step = (values.length - 1) / (TREND_MAX_POINTS - 1);
    drawn = Array.from({ length: TREND_MAX_POINTS }, (_, i) => values[Math.round(i * step)]);
  }
  return drawn.map((v, i) => `${(3 + (i * 214) / (drawn.length - 1)).toFixed(2)},${(3 + (1 - v) * 38).toFixed(2)}`).join(" ");
}

export interface QueueRow {
  eventId: string;
  label: string;
  wins: number;
  losses: number;
  games: number;
  rate: number;
  bo3Share: number;
}

// Decided matches per queue, rows of two or more games, most played first.
export function recordPerQueue(shown: readonly TrackedMatch[]): QueueRow[] {
  const rows = new Map<string, QueueRow & { bo3: number }>();
  for (const m of shown) {
    if (!isDecidedMatch(m)) continue;
    const id = m.eventId === "" ? "Unknown" : m.eventId;
    let row = rows.get(id);
    if (!row) rows.set(id, (row = { eventId: id, label: queueLabel(id), wins: 0, losses: 0, games: 0, rate: 0, bo3Share: 0, bo3: 0 }));
    if (m.result === "win") row.wins += 1;
    else row.losses += 1;
    row.games += 1;
    if (m.bestOf === 3) row.bo3 += 1;
  }
  return [...rows.values()]
    .filter((r) => r.games >= 2)
    .map(({ bo3, ...r }) => ({ ...r, rate: r.wins / r.games, bo3Share: bo3 / r.games }))
    .sort((a, b) => b.games - a.games || b.rate - a.rate || (a.label < b.label ? -1 : a.label > b.label ? 1 : 0));
}

export interface BreakdownRow {
  label: string;
  wins: number;
  losses: number;
  rate: number | null;
}

const row = (label: string, wins: number, games: number): BreakdownRow => ({
  label,
  wins,
  losses: games - wins,
  rate: games > 0 ? wins / games : null,
});

// The win-rate breakdown rows; the deck detail adds one row per queue and per season.
export function breakdownRows(matches: readonly TrackedMatch[], deckDetail = false): BreakdownRow[] {
  const rows: BreakdownRow[] = [];
  const split = playDrawSplit(matches);
  if (split.play.games > 0) rows.push(row("On the play · games", split.play.wins, split.play.games));
  if (split.draw.games > 0) rows.push(row("On the draw · games", split.draw.wins, split.draw.games));
  for (const b of mulliganSplit(matches).buckets) {
    if (b.games < 3) continue;
    rows.push(row(b.mulligans === 0 ? "Kept 7 · games" : `Mulled −${b.mulligans} · games`, b.wins, b.games));
  }
  const bo1 = matchRecord(matches.filter((m) => m.bestOf === 1));
  const bo3 = matchRecord(matches.filter((m) => m.bestOf === 3));
  if (bo1.decided > 0 && bo3.decided > 0) {
    rows.push(row("Best of one", bo1.wins, bo1.decided));
    rows.push(row("Best of three", bo3.wins, bo3.decided));
  }
  if (deckDetail) {
    const ids = [...new Set(matches.map((m) => m.eventId))].sort();
    if (ids.length > 1) {
      for (const id of ids) {
        const r = matchRecord(matches.filter((m) => m.eventId === id));
        if (r.decided > 0) rows.push(row(queueLabel(id), r.wins, r.decided));
      }
    }
    const seasons = seasonKeysOf(matches);
    if (seasons.length > 1) {
      for (const key of seasons.slice(0, 6)) {
        const r = matchRecord(matches.filter((m) => matchSeason(m) === key));
        rows.push(row(seasonLabel(key), r.wins, r.decided));
      }
    }
  }
  return rows;
}

export type MatchSortKey = "result" | "opponent" | "deck" | "when";

export const DEFAULT_MATCH_DIRECTION = { result: "asc", opponent: "asc", deck: "asc", when: "desc" } as const;

const RESULT_ORDER = new Map([
  ["win", 0],
  ["draw", 1],
  ["loss", 2],
]);

const matchCollator = new Intl.Collator(undefined, { sensitivity: "accent" });

// The work between two steps of a sort made a slice at a time: a few milliseconds on a long history.
const SORT_STEP = 4096;

// Runs the steps of a sort to its end and answers the order.
function finished<T>(steps: Generator<void, T>): T {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

// `items.slice().sort(compare)` in steps: runs of SORT_STEP sorted, then merged in pairs (the earlier
// run's item first on ties, so the order is as stable as the sort's); a step after each piece.
function* stableSortSteps<T>(items: readonly T[], compare: (a: T, b: T) => number): Generator<void, T[]> {
  const n = items.length;
  let from = items.slice();
  for (let lo = 0; lo < n; lo += SORT_STEP) {
    const run = from.slice(lo, lo + SORT_STEP).sort(compare);
    for (let j = 0; j < run.length; j += 1) from[lo + j] = run[j];
    yield;
  }
  let to: T[] = new Array(n);
  for (let width = SORT_STEP; width < n; width *= 2) {
    let merged = 0;
    for (let lo = 0; lo < n; lo += 2 * width) {
      const mid = Math.min(lo + width, n);
      const hi = Math.min(lo + 2 * width, n);
      let i = lo;
      let j = mid;
      let k = lo;
      while (i < mid && j < hi) {
        to[k++] = compare(from[j], from[i]) < 0 ? from[j++] : from[i++];
        if (++merged % SORT_STEP === 0) yield;
      }
      while (i < mid) to[k++] = from[i++];
      while (j < hi) to[k++] = from[j++];
    }
    [from, to] = [to, from];
    yield;
  }
  return from;
}

// Positions of texts in locale order, so that a long list sorts by small numbers.
function* collationRankSteps(texts: readonly string[]): Generator<void, Map<string, number>> {
  const distinct = new Set<string>();
  for (let i = 0; i < texts.length; i += 1) {
    distinct.add(texts[i]);
    if ((i + 1) % SORT_STEP === 0) yield;
  }
  const ordered = yield* stableSortSteps([...distinct], matchCollator.compare);
  const ranks = new Map<string, number>();
  for (let i = 0; i < ordered.length; i += 1) {
    ranks.set(ordered[i], i);
    if ((i + 1) % SORT_STEP === 0) yield;
  }
  return ranks;
}

// The positions of a list's matches by end time (`sign` -1: newest first, 1: oldest first), equal ends
// in list order; null when the end times are not whole numbers that pack with a position into one
// exact double. Kept per list: the match history's sorts start from it.
const endOrders = new WeakMap<readonly TrackedMatch[], Map<number, Uint32Array | null>>();

function endOrderOf(matches: readonly TrackedMatch[], sign: number): Uint32Array | null {
  let known = endOrders.get(matches);
  if (!known) endOrders.set(matches, (known = new Map()));
  if (known.has(sign)) return known.get(sign)!;
  const n = matches.length;
  let newest = -Infinity;
  let oldest = Infinity;
  let whole = true;
  for (const m of matches) {
    if (!Number.isSafeInteger(m.endedAt)) whole = false;
    if (m.endedAt > newest) newest = m.endedAt;
    if (m.endedAt < oldest) oldest = m.endedAt;
  }
  let order: Uint32Array | null = null;
  if (n === 0 || (whole && (newest - oldest + 1) * n <= Number.MAX_SAFE_INTEGER)) {
    // One number per match, its end's distance from the first end times n, plus its position: a
    // native numeric sort, with no compare calls.
    const packed = new Float64Array(n);
    for (let i = 0; i < n; i += 1) packed[i] = (sign < 0 ? newest - matches[i].endedAt : matches[i].endedAt - oldest) * n + i;
    packed.sort();
    order = new Uint32Array(n);
    for (let i = 0; i < n; i += 1) order[i] = packed[i] % n;
  }
  known.set(sign, order);
  return order;
}

// The matches ordered by a number per match (`sign` 1 for ascending), ties by end time, newest first,
// and then in list order. The numbers are read once per match: a long history sorts by array reads.
// Small whole numbers (ranks and result places) are counted into place over the list's end order,
// which keeps those ties in order with no compare at all.
function* sortByNumberSteps(matches: readonly TrackedMatch[], numberOf: (m: TrackedMatch) => number, sign: number): Generator<void, TrackedMatch[]> {
  const n = matches.length;
  const keys = new Float64Array(n);
  let highest = 0;
  let small = true;
  for (let i = 0; i < n; i += 1) {
    const k = numberOf(matches[i]);
    keys[i] = k;
    if (!(Number.isInteger(k) && k >= 0 && k <= 4 * n + 16)) small = false;
    else if (k > highest) highest = k;
    if ((i + 1) % SORT_STEP === 0) yield;
  }
  const byEnd = small ? endOrderOf(matches, -1) : null;
  if (byEnd !== null) {
    yield;
    const starts = new Uint32Array(highest + 2);
    const slot = (i: number) => (sign > 0 ? keys[i] : highest - keys[i]);
    for (let i = 0; i < n; i += 1) starts[slot(i) + 1] += 1;
    for (let k = 1; k < starts.length; k += 1) starts[k] += starts[k - 1];
    const out: TrackedMatch[] = new Array(n);
    for (let at = 0; at < n; at += 1) {
      const i = byEnd[at];
      out[starts[slot(i)]++] = matches[i];
      if ((at + 1) % SORT_STEP === 0) yield;
    }
    return out;
  }
  const ends = new Float64Array(n);
  const order = new Uint32Array(n);
  for (let i = 0; i < n; i += 1) {
    ends[i] = matches[i].endedAt;
    order[i] = i;
  }
  order.sort((a, b) => sign * (keys[a] - keys[b]) || ends[b] - ends[a]);
  return Array.from(order, (i) => matches[i]);
}

// The match history in the chosen order; ties by end time, newest first.
export function sortMatches(matches: readonly TrackedMatch[], key: MatchSortKey, direction: "asc" | "desc"): TrackedMatch[] {
  const sign = direction === "asc" ? 1 : -1;
  if (key === "when") {
    // Histories come newest first: then the newest-first order is the list as it is.
    if (direction === "desc" && isNewestFirst(matches)) return matches.slice();
    const byEnd = endOrderOf(matches, sign);
    if (byEnd !== null) return Array.from(byEnd, (i) => matches[i]);
    return [...matches].sort((a, b) => sign * (a.endedAt - b.endedAt));
  }
  return finished(matchSortSteps(matches, key, direction));
}

// The sorts by text (opponent, deck) in steps of a few milliseconds each, which a page with a long
// history runs a slice at a time; the others, which count and pack numbers, in one step. Run to the
// end they answer what `sortMatches` answers.
export function* matchSortSteps(matches: readonly TrackedMatch[], key: MatchSortKey, direction: "asc" | "desc"): Generator<void, TrackedMatch[]> {
  const sign = direction === "asc" ? 1 : -1;
  if (key === "when") return sortMatches(matches, key, direction);
  if (key === "result") return yield* sortByNumberSteps(matches, (m) => RESULT_ORDER.get(m.result) ?? 3, sign);
  if (key === "opponent") {
    const name = (m: TrackedMatch) => m.opponentName ?? "";
    const ranks = yield* collationRankSteps(matches.map(name));
    return yield* sortByNumberSteps(matches, (m) => ranks.get(name(m))!, sign);
  }
  // By deck name, then by queue: one number per match keeps both orders.
  const deck = (m: TrackedMatch) => m.deckName ?? "";
  const ranks = yield* collationRankSteps(matches.map(deck));
  const queues = yield* collationRankSteps(matches.map((m) => queueLabel(m.eventId)));
  return yield* sortByNumberSteps(matches, (m) => ranks.get(deck(m))! * queues.size + queues.get(queueLabel(m.eventId))!, sign);
}

export interface ComparedDeck {
  key: string;
  name: string;
  record: MatchRecord;
  playRate: number | null;
  drawRate: number | null;
  last10Rate: number | null;
  peak: string | null;
}

function compared(key: string, all: readonly TrackedMatch[]): ComparedDeck | null {
  const matches = all.filter((m) => deckKey(m) === key);
  if (matches.length === 0) return null;
  const decided = matches.filter(isDecidedMatch);
  let pw = 0;
  let pn = 0;
  let dw = 0;
  let dn = 0;
  for (const m of decided) {
    const onPlay = m.games[0]?.onPlay;
    if (onPlay === true) {
      pn += 1;
      if (m.result === "win") pw += 1;
    } else if (onPlay === false) {
      dn += 1;
      if (m.result === "win") dw += 1;
    }
  }
  const newest = [...decided].sort((a, b) => b.endedAt - a.endedAt).slice(0, 10);
  const peak = seasonStory(matches).peak;
  return {
    key,
    name: deckNameOf(key, matches),
    record: matchRecord(decided),
    playRate: pn > 0 ? pw / pn : null,
    drawRate: dn > 0 ? dw / dn : null,
    last10Rate: matchRecord(newest).rate,
    peak: peak ? rankLabel(peak) : null,
  };
}

// Two decks side by side, from all matches; null for a missing or repeated key, or a deck with no match.
export function deckComparison(all: readonly TrackedMatch[], a: string | null, b: string | null): [ComparedDeck, ComparedDeck] | null {
  if (a === null || b === null || a === b) return null;
  const left = compared(a, all);
  const right = compared(b, all);
  return left && right ? [left, right] : null;
}

// The footer line under the history.
// What the page's filters keep, as a reader names it ("This season", "Last 24 hours · Ladder"); null
// when they keep every match.
export function listFilterLabel(timeFilter: TimeFilter, queueFilter: string | null, now: number): string | null {
  const time = timeFilter === "all" ? null : timeFilter === "today" ? "Last 24 hours" : seasonLabel(timeFilter, now);
  const parts = [time, queueFilter === null ? null : queueLabel(queueFilter)].filter((p): p is string => p !== null);
  return parts.length > 0 ? parts.join(" · ") : null;
}

// Where the matches are kept follows the account's sharing switch (`sharing`, null while it is not
// known): with it on they are backed up too, so "only on this PC" is said only with it known to be off.
export function footerText(restoredCount: number, hidden: number, sharing: boolean | null): string {
  const more = `${restoredCount} more ${restoredCount === 1 ? "was" : "were"} restored`;
  let text: string;
  if (sharing === true) {
    text =
      "Matches are read from Arena's own log on this PC and backed up to your account, your side only: opponent names and the cards they revealed are never uploaded.";
    if (restoredCount > 0) text += ` ${more} from it and show your side only.`;
  } else if (restoredCount > 0) {
    text = `Matches are read from Arena's own log on this PC. ${more} from your account — those show no opponent name or revealed cards, which are never backed up.`;
  } else {
    text = sharing === false ? "Matches are read from Arena's own log and stored only on this PC." : "Matches are read from Arena's own log on this PC.";
  }
  if (hidden > 0) text += ` ${hidden} ${hidden === 1 ? "match" : "matches"} hidden by fresh runs.`;
  return text;
}

export interface StatsModelInput {
  matches: readonly TrackedMatch[];
  runs: ReadonlyMap<string, number>;
  timeFilter: TimeFilter | null;
  queueFilter: string | null;
  now: number;
}

export interface StatsModel {
  visible: TrackedMatch[];
  hidden: number;
  seasons: string[];
  timeFilter: TimeFilter;
  queues: string[];
  queueFilter: string | null;
  shown: TrackedMatch[];
  decks: DeckSummary[];
  exportDecks: DeckSummary[];
  story: SeasonStory;
  insights: Insight[];
  tiles: StatTiles;
  today: TodayTiles | null;
  perQueue: QueueRow[];
  breakdown: BreakdownRow[];
}

// The whole page model.
export function statsModel({ matches, runs, timeFilter, queueFilter, now }: StatsModelInput): StatsModel {
  const read = seasonKeyReader();
  const { visible, hidden } = runVisible(matches, runs);
  const seasons = seasonKeysOf(visible, read);
  const time = effectiveTimeFilter(timeFilter, seasons, now);
  const timed = filterByTime(visible, time, now, read);
  const queues = [...new Set(timed.map((m) => m.eventId))].sort();
  const queue = queueFilter !== null && queues.includes(queueFilter) ? queueFilter : null;
  const shown = queue === null ? timed : timed.filter((m) => m.eventId === queue);
  const decks = deckSummaries(shown, runs);
  const exportDecks = deckSummaries(matches, runs);
  // A deck on a fresh run stays listed before its first new match, so its run can still be ended.
  const listed = new Set(decks.map((d) => d.key));
  for (const d of exportDecks) if (d.runActive && !listed.has(d.key)) decks.push(runOnlySummary(d.key, matches));
  const storyMatches = filterByTime(matches, time, now, read);
  return {
    visible,
    hidden,
    seasons,
    timeFilter: time,
    queues,
    queueFilter: queue,
    shown,
    decks,
    exportDecks,
    story: seasonStory(storyMatches),
    insights: insightChips(storyMatches),
    tiles: statTiles(shown),
    today: todayTiles(shown, now),
    perQueue: recordPerQueue(shown),
    breakdown: breakdownRows(shown),
  };
}
