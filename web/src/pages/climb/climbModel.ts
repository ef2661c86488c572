// The Climb page's model: the rank path of a range of matches, the pace to the next step, the
// stretches of play on one deck, each deck's climb, and the season summaries the recap and the
// comparison with the previous season read. Pure; the page memoises it per list and filter.
import { isRankedQueue } from "../../tracker/queue";
import { nextRankStep, parseRank, type RankRecord } from "../../tracker/rank";
import { currentStreak, deckKey, formString, isDecidedMatch, longestWinRun, matchRecord, type Streak } from "../../tracker/records";
import { currentSeasonKey, seasonKeyReader } from "../../tracker/time";
import type { TrackedMatch } from "../../tracker/types";
import { oldestFirst } from "../stats/statsModel";

export const UNKNOWN_DECK = "Unknown deck";

export interface RankSample {
  at: number;
  rank: RankRecord;
  matchId: string;
  deckKey: string;
  deckName: string;
  result: string;
  // Where one season of the ladder ends: the game's season number when the match has one, and the
  // calendar month it ended in.
  seasonKey: string;
  seasonOrdinal?: number;
  // The match's queue is a ranked one (not merely unnamed).
  ranked: boolean;
}

export interface Pace {
  matchesPerStep: number;
  source: "default" | "history";
}

export interface Stretch {
  deckKey: string;
  deckName: string;
  startAt: number;
  endAt: number;
  matches: number;
  wins: number;
  losses: number;
  rate: number | null;
  startRank: RankRecord | null;
  endRank: RankRecord | null;
  delta: number | null;
}

export interface DeckClimbRow {
  key: string;
  name: string;
  matches: number;
  wins: number;
  losses: number;
  rate: number | null;
  delta: number;
  startRank: RankRecord | null;
  endRank: RankRecord | null;
  legs: number;
  lastPlayedAt: number;
  form: string;
}

export interface SeasonSummary {
  seasonKey: string;
  games: number;
  wins: number;
  losses: number;
  rate: number | null;
  peakScore: number | null;
  delta: number | null;
}

const trimmedName = (m: TrackedMatch) => (typeof m.deckName === "string" ? m.deckName.trim() : "");

// Whether two matches were played in one season: the same season number when both have one, else
// the same calendar month.
function sameSeason(a: { seasonKey: string; seasonOrdinal?: number }, b: { seasonKey: string; seasonOrdinal?: number }): boolean {
  if (typeof a.seasonOrdinal === "number" && typeof b.seasonOrdinal === "number") return a.seasonOrdinal === b.seasonOrdinal;
  return a.seasonKey === b.seasonKey;
}

interface Played {
  match: TrackedMatch;
  seasonKey: string;
  seasonOrdinal?: number;
}

// Matches in play order with their seasons. The keys are read in one pass over the ordered list, where
// a month's matches follow each other, rather than remembered per record: a long history seen for the
// first time would otherwise cost a lookup table as large as itself.
function playedOf(ordered: readonly TrackedMatch[]): Played[] {
  const read = seasonKeyReader();
  return ordered.map((match) => ({
    match,
    seasonKey: read(match.endedAt),
    seasonOrdinal: typeof match.seasonOrdinal === "number" ? match.seasonOrdinal : undefined,
  }));
}

function timelineOf(played: readonly Played[]): RankSample[] {
  const out: RankSample[] = [];
  for (const p of played) {
    const m = p.match;
    if (m.eventId !== "" && !isRankedQueue(m.eventId)) continue;
    const rank = parseRank(m.myRank);
    if (!rank) continue;
    out.push({
      at: m.endedAt,
      rank,
      matchId: m.matchId,
      deckKey: deckKey(m),
      deckName: trimmedName(m),
      result: m.result,
      seasonKey: p.seasonKey,
      seasonOrdinal: p.seasonOrdinal,
      ranked: m.eventId !== "",
    });
  }
  return out;
}

// The rank timeline of matches in play order: every match whose rank parses, except those of a named
// queue that is not ranked (a match without a queue name counts).
export const rankTimeline = (ordered: readonly TrackedMatch[]): RankSample[] => timelineOf(playedOf(ordered));

// The rank steps gained over samples in time order. A reset puts every player back down at the start
// of a season, so each season counts from its own first sample and the seasons' gains add up.
export function rankGain(samples: readonly RankSample[]): number {
  if (samples.length === 0) return 0;
  let gain = 0;
  let first = samples[0];
  for (let i = 1; i < samples.length; i += 1) {
    if (!sameSeason(samples[i - 1], samples[i])) {
      gain += samples[i - 1].rank.score - first.rank.score;
      first = samples[i];
    }
  }
  return gain + samples[samples.length - 1].rank.score - first.rank.score;
}

// The even-odds pace: at or below a coin flip the ladder barely moves, so every rate up to 50 % reads
// as the pace at 50 %; above it the pace falls as the rate rises.
export function defaultPace(rate: number): number {
  const g = Math.max(rate, 0.5);
  return Math.max(3, Math.round(2.5 / (g - 0.45)));
}

// Matches per rank step over the ranked matches of a range in play order: from the player's own
// climb when the rank moved by more than a quarter step, else a default from the win rate.
export const climbPace = (ordered: readonly TrackedMatch[]): Pace => {
  const played = playedOf(ordered);
  return paceOf(played.map((p) => p.match), timelineOf(played));
};

// The pace from a range's matches in play order and its rank timeline.
function paceOf(ordered: readonly TrackedMatch[], timeline: readonly RankSample[]): Pace {
  const samples = timeline.filter((s) => s.ranked);
  if (samples.length < 2) return { matchesPerStep: 5, source: "default" };
  const from = samples[0].at;
  const to = samples[samples.length - 1].at;
  let decided = 0;
  let wins = 0;
  for (const m of ordered) {
    if (m.endedAt < from || m.endedAt > to || !isDecidedMatch(m) || !isRankedQueue(m.eventId)) continue;
    decided += 1;
    if (m.result === "win") wins += 1;
  }
  const gain = rankGain(samples);
  if (gain <= 0.25) {
    if (decided < 5) return { matchesPerStep: 6, source: "default" };
    return { matchesPerStep: defaultPace(wins / decided), source: "default" };
  }
  if (decided < 3) return { matchesPerStep: 5, source: "default" };
  return { matchesPerStep: Math.max(2, Math.round(decided / gain)), source: "history" };
}

// Runs of consecutive matches in play order on one deck. A stretch also ends with its season: the
// ranks on both sides of a reset are not one climb.
export const stretchesOf = (ordered: readonly TrackedMatch[]): Stretch[] => stretchesOfPlayed(playedOf(ordered));

function stretchesOfPlayed(played: readonly Played[]): Stretch[] {
  const out: Stretch[] = [];
  let current: (Stretch & { last: Played }) | null = null;
  const close = () => {
    if (!current) return;
    const { last: _last, ...stretch } = current;
    void _last;
    stretch.rate = stretch.wins + stretch.losses > 0 ? stretch.wins / (stretch.wins + stretch.losses) : null;
    stretch.delta = stretch.startRank && stretch.endRank ? stretch.endRank.score - stretch.startRank.score : null;
    out.push(stretch);
  };
  for (const p of played) {
    const m = p.match;
    const key = deckKey(m);
    if (!current || current.deckKey !== key || !sameSeason(current.last, p)) {
      close();
      current = {
        deckKey: key,
        deckName: trimmedName(m) || UNKNOWN_DECK,
        startAt: m.endedAt,
        endAt: m.endedAt,
        matches: 0,
        wins: 0,
        losses: 0,
        rate: null,
        startRank: null,
        endRank: null,
        delta: null,
        last: p,
      };
    } else if (current.deckName === UNKNOWN_DECK && trimmedName(m) !== "") {
      current.deckName = trimmedName(m);
    }
    current.last = p;
    current.endAt = m.endedAt;
    current.matches += 1;
    if (m.result === "win") current.wins += 1;
    else if (m.result === "loss") current.losses += 1;
    const rank = parseRank(m.myRank);
    if (rank) {
      if (!current.startRank) current.startRank = rank;
      current.endRank = rank;
    }
  }
  close();
  return out;
}

// Each deck's climb over a range: its record, the rank steps its own stretches gained (another deck's
// climb in between is not this deck's), its first and last rank and its number of stretches. Best
// climb first, then the better rate, then the more matches.
export function deckClimbRows(listOrder: readonly TrackedMatch[], ordered: readonly TrackedMatch[], stretches: readonly Stretch[]): DeckClimbRow[] {
  const rows = new Map<string, DeckClimbRow & { played: TrackedMatch[] }>();
  for (const m of listOrder) {
    const key = deckKey(m);
    let row = rows.get(key);
    if (!row) {
      row = { key, name: "", matches: 0, wins: 0, losses: 0, rate: null, delta: 0, startRank: null, endRank: null, legs: 0, lastPlayedAt: 0, form: "", played: [] };
      rows.set(key, row);
    }
    if (row.name === "" && trimmedName(m) !== "") row.name = trimmedName(m);
    row.matches += 1;
    if (m.result === "win") row.wins += 1;
    else if (m.result === "loss") row.losses += 1;
    if (m.endedAt > row.lastPlayedAt) row.lastPlayedAt = m.endedAt;
  }
  for (const m of ordered) {
    const row = rows.get(deckKey(m))!;
    row.played.push(m);
    const rank = parseRank(m.myRank);
    if (rank) {
      if (!row.startRank) row.startRank = rank;
      row.endRank = rank;
    }
  }
  for (const s of stretches) {
    const row = rows.get(s.deckKey);
    if (!row) continue;
    row.legs += 1;
    if (s.delta !== null) row.delta += s.delta;
  }
  const out: DeckClimbRow[] = [];
  for (const { played: list, ...row } of rows.values()) {
    const decided = row.wins + row.losses;
    out.push({
      ...row,
      name: row.name || UNKNOWN_DECK,
      rate: decided > 0 ? row.wins / decided : null,
      legs: Math.max(1, row.legs),
      form: formString(list, 5),
    });
  }
  return out.sort((a, b) => b.delta - a.delta || (b.rate ?? -1) - (a.rate ?? -1) || b.matches - a.matches);
}

// One summary per season key, newest first: games (every match), the decided record, the peak rank and
// the steps climbed within it.
export const seasonSummaries = (matches: readonly TrackedMatch[]): SeasonSummary[] => historyOf(matches).summaries();

// The summaries from the matches in play order and their rank timeline.
function summariesOf(played: readonly Played[], timeline: readonly RankSample[]): SeasonSummary[] {
  const bySeason = new Map<string, SeasonSummary & { samples: RankSample[] }>();
  const summary = (key: string) => {
    let s = bySeason.get(key);
    if (!s) bySeason.set(key, (s = { seasonKey: key, games: 0, wins: 0, losses: 0, rate: null, peakScore: null, delta: null, samples: [] }));
    return s;
  };
  for (const p of played) {
    if (p.seasonKey === "") continue;
    const s = summary(p.seasonKey);
    s.games += 1;
    if (p.match.result === "win") s.wins += 1;
    else if (p.match.result === "loss") s.losses += 1;
  }
  for (const sample of timeline) {
    if (sample.seasonKey === "") continue;
    const s = summary(sample.seasonKey);
    s.samples.push(sample);
    if (s.peakScore === null || sample.rank.score > s.peakScore) s.peakScore = sample.rank.score;
  }
  const out: SeasonSummary[] = [];
  for (const { samples, ...s } of bySeason.values()) {
    out.push({ ...s, rate: s.wins + s.losses > 0 ? s.wins / (s.wins + s.losses) : null, delta: samples.length >= 2 ? rankGain(samples) : null });
  }
  return out.sort((a, b) => (a.seasonKey < b.seasonKey ? 1 : a.seasonKey > b.seasonKey ? -1 : 0));
}

// The deck colours of the chart and the lists, the same for a deck key on every page and every run.
export const DECK_COLOURS = ["#d4a84b", "#4a7fd4", "#34d399", "#f87171", "#a78bfa", "#fbbf24", "#2dd4bf", "#fb7185", "#60a5fa", "#c084fc"] as const;

export function deckColour(key: string): string {
  let h = 2166136261 | 0;
  for (let i = 0; i < key.length; i += 1) {
    h ^= key.charCodeAt(i);
    h = Math.imul(h, 16777619);
  }
  return DECK_COLOURS[Math.abs(h) % 10];
}

export type ClimbFilter = string;

export interface ClimbModel {
  seasons: string[];
  filter: ClimbFilter;
  range: TrackedMatch[];
  ordered: TrackedMatch[];
  samples: RankSample[];
  record: ReturnType<typeof matchRecord>;
  pace: Pace;
  gain: number;
  stretches: Stretch[];
  deckRows: DeckClimbRow[];
  streak: Streak | null;
  longestWinRun: number;
  current: RankSample | null;
  start: RankSample | null;
  peak: RankSample | null;
  seasonOrdinal: number | null;
  previous: SeasonSummary | null;
  thisSeason: SeasonSummary | null;
  nextStep: string | null;
  matchesToNext: number | null;
}

interface HistoryFacts {
  allPlayed: Played[];
  allSamples: RankSample[];
  seasons: string[];
  summaries(): SeasonSummary[];
}

// What the page reads of a whole list, once per list: the store hands a new list only when the history
// changed, and every filter and clock tick in between reads the same facts.
const historyCache = new WeakMap<readonly TrackedMatch[], HistoryFacts>();

function historyOf(matches: readonly TrackedMatch[]): HistoryFacts {
  let facts = historyCache.get(matches);
  if (!facts) {
    const allPlayed = playedOf(oldestFirst(matches));
    const allSamples = timelineOf(allPlayed);
    const seasons = [...new Set(allPlayed.map((p) => p.seasonKey).filter((k) => k !== ""))].sort((a, b) => (a < b ? 1 : a > b ? -1 : 0));
    let summaries: SeasonSummary[] | null = null;
    facts = { allPlayed, allSamples, seasons, summaries: () => (summaries ??= summariesOf(allPlayed, allSamples)) };
    historyCache.set(matches, facts);
  }
  return facts;
}

// The seasons of a list with matches, newest first.
export const climbSeasons = (matches: readonly TrackedMatch[]): string[] => historyOf(matches).seasons;

// The filter in force: the chosen season, else this season when it has matches, else "all".
export function climbFilter(chosen: string | null, seasons: readonly string[], now: number): ClimbFilter {
  if (chosen !== null && (chosen === "all" || seasons.includes(chosen))) return chosen;
  const current = currentSeasonKey(now);
  return seasons.includes(current) ? current : "all";
}

// Everything the page shows for a list (newest first, as the store holds it) and a filter. The clock
// counts only in telling the filter in force (this season's key): for one list and one filter in
// force the model is the same at any time.
export function climbModel(matches: readonly TrackedMatch[], chosen: string | null, now: number, summaries?: readonly SeasonSummary[]): ClimbModel {
  const { allPlayed, allSamples, seasons } = historyOf(matches);
  const filter = climbFilter(chosen, seasons, now);
  const rangePlayed = filter === "all" ? allPlayed : allPlayed.filter((p) => p.seasonKey === filter);
  const ordered = rangePlayed.map((p) => p.match);
  // The list's own order (newest first) for the deck rows' names.
  let range: TrackedMatch[];
  if (filter === "all") range = [...matches];
  else {
    const inRange = new Set(ordered);
    range = matches.filter((m) => inRange.has(m));
  }
  const samples = filter === "all" ? allSamples : allSamples.filter((s) => s.seasonKey === filter);
  const stretches = stretchesOfPlayed(rangePlayed);
  const decided = ordered.filter(isDecidedMatch);
  let peak: RankSample | null = null;
  for (const s of samples) if (peak === null || s.rank.score > peak.rank.score) peak = s;
  const current = samples.length > 0 ? samples[samples.length - 1] : null;
  const pace = paceOf(ordered, samples);
  const nextStep = current ? nextRankStep(current.rank) : null;
  const ordinalMatch = range.find((m) => typeof m.seasonOrdinal === "number");
  let previous: SeasonSummary | null = null;
  let thisSeason: SeasonSummary | null = null;
  if (filter !== "all") {
    const all = summaries ?? historyOf(matches).summaries();
    const at = all.findIndex((s) => s.seasonKey === filter);
    if (at >= 0) {
      thisSeason = all[at];
      previous = all[at + 1] ?? null;
    }
  }
  return {
    seasons,
    filter,
    range,
    ordered,
    samples,
    record: matchRecord(range),
    pace,
    gain: rankGain(samples),
    stretches,
    deckRows: deckClimbRows(range, ordered, stretches),
    streak: currentStreak(decided),
    longestWinRun: longestWinRun(decided),
    current,
    start: samples.length > 0 ? samples[0] : null,
    peak,
    seasonOrdinal: ordinalMatch?.seasonOrdinal ?? null,
    previous,
    thisSeason,
    nextStep,
    matchesToNext: current && nextStep !== null ? Math.max(1, Math.ceil(pace.matchesPerStep)) : null,
  };
}

// The season a recap is offered for: the newest season before the current one with at least 5 games
// that was not dismissed. A season after the current one (a clock set back) has not closed.
export function recapSeason(summaries: readonly SeasonSummary[], dismissed: ReadonlySet<string>, now: number): SeasonSummary | null {
  const current = currentSeasonKey(now);
  return summaries.find((s) => s.seasonKey < current && s.games >= 5 && !dismissed.has(s.seasonKey)) ?? null;
}
