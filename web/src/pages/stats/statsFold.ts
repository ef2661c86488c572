// My Stats' page model kept per history list, so that a long history costs one pass and a new match
// costs about nothing. Each filter's figures are folded match by match from the end of the list (the
// oldest) to its head; a list that only gained newer matches at its head folds in those alone, and a
// filter asked again is answered from what was folded. The answers equal `statsModel`'s, the
// reference; what runs in play order (streaks, the trend, stretches of ten) is read from the decided
// matches in end order, which a list newest first already is.
import { parseRank, type RankRecord } from "../../tracker/rank";
import { queueLabel } from "../../tracker/queue";
import { currentStreak, deckKey, tenMatchRuns, type MatchRecord, type Streak } from "../../tracker/records";
import { DAY_MS } from "../../meta/calendar";
import { localMidnight, seasonKeyReader } from "../../tracker/time";
import type { TrackedMatch } from "../../tracker/types";
import { eventFormatOf, type DeckSummary } from "./deckSummaries";
import {
  effectiveTimeFilter,
  oldestFirst,
  type BreakdownRow,
  type Insight,
  type QueueRow,
  type SeasonStory,
  type StatsModel,
  type StatsModelInput,
  type TimeFilter,
  type TodayTiles,
} from "./statsModel";

const RUN = 10;

// The decided matches in play order and what runs along them.
interface Sequence {
  played: readonly TrackedMatch[];
  streak: Streak | null;
  trend: number[];
  runs: { best: number; worst: number } | null;
}

interface Tally {
  wins: number;
  games: number;
}

interface DeckAcc {
  key: string;
  // The first name in list order: every later fold (an earlier match in the list) with one replaces it.
  name: string;
  matches: TrackedMatch[];
  lastPlayedAt: number;
  firstPlayedAt: number;
  format: DeckSummary["format"];
  formatAt: number;
  // Fold positions of the deck's newest match and newest decided match: list order of first appearance.
  seenAt: number;
  decidedAt: number;
  wins: number;
  losses: number;
}

interface QueueAcc {
  eventId: string;
  wins: number;
  losses: number;
  games: number;
  bo3: number;
  seenAt: number;
}

const newTally = (): Tally => ({ wins: 0, games: 0 });
const rate = (t: Tally) => (t.games > 0 ? t.wins / t.games : null);
const record = (wins: number, losses: number): MatchRecord => ({ wins, losses, decided: wins + losses, rate: wins + losses > 0 ? wins / (wins + losses) : null });
const pct = (r: number) => Math.round(r * 100);

// The decks of a list, as `deckSummaries` tells them, folded.
class DeckFold {
  readonly decks = new Map<string, DeckAcc>();
  private at = 0;

  add(m: TrackedMatch, key: string): void {
    const at = this.at++;
    let d = this.decks.get(key);
    if (!d) {
      d = { key, name: "", matches: [], lastPlayedAt: m.endedAt, firstPlayedAt: m.endedAt, format: "unknown", formatAt: -Infinity, seenAt: at, decidedAt: -1, wins: 0, losses: 0 };
      this.decks.set(key, d);
    }
    d.matches.push(m);
    d.seenAt = at;
    if (typeof m.deckName === "string" && m.deckName !== "") d.name = m.deckName;
    if (m.endedAt > d.lastPlayedAt) d.lastPlayedAt = m.endedAt;
    if (m.endedAt < d.firstPlayedAt) d.firstPlayedAt = m.endedAt;
    const format = eventFormatOf(String(m.eventId ?? ""));
    // Of equal end times the one first in the list wins, and that is the one folded last.
    if (format !== "unknown" && m.endedAt >= d.formatAt) {
      d.format = format;
      d.formatAt = m.endedAt;
    }
    if (m.result === "win" || m.result === "loss") {
      d.decidedAt = at;
      if (m.result === "win") d.wins += 1;
      else d.losses += 1;
    }
  }

  // In list order of first appearance (newest first).
  inListOrder(): DeckAcc[] {
    return [...this.decks.values()].sort((a, b) => b.seenAt - a.seenAt);
  }

  summaries(runs: ReadonlyMap<string, number>): DeckSummary[] {
    return this.inListOrder().map((d) => ({
      key: d.key,
      name: d.name === "" ? "Unknown deck" : d.name,
      matches: d.matches.slice().reverse(),
      runActive: runs.has(d.key),
      lastPlayedAt: d.lastPlayedAt,
      firstPlayedAt: d.firstPlayedAt,
      format: d.format,
    }));
  }
}

// Everything the page shows of one filtered list, folded in play order.
export class StatsFold {
  readonly all: TrackedMatch[] = [];
  // Decided matches as folded (the list's order reversed), and whether that is end order too.
  private readonly decided: TrackedMatch[] = [];
  private ordered = true;
  private sequenceAt: { count: number; value: Sequence } | null = null;
  // While the decided matches are in end order, what runs along them is carried on as they come: the
  // rolling-10 trend so far, the wins among the last ten, and the best and worst stretch of ten.
  private readonly trend: number[] = [];
  private lastTen = 0;
  private tens: { best: number; worst: number } | null = null;
  readonly events = new Set<string>();
  readonly decks = new DeckFold();
  private readonly queues = new Map<string, QueueAcc>();
  private readonly mulligans = new Map<number, Tally>();
  private readonly play = newTally();
  private readonly draw = newTally();
  private readonly decidedPlay = newTally();
  private readonly decidedDraw = newTally();
  private wins = 0;
  private losses = 0;
  private bo1 = { wins: 0, losses: 0 };
  private bo3 = { wins: 0, losses: 0 };
  private lastRank: string | null = null;
  private peak: RankRecord | null = null;

  add(m: TrackedMatch, key: string): void {
    const at = this.all.length;
    this.all.push(m);
    this.decks.add(m, key);
    this.events.add(m.eventId);
    if (typeof m.myRank === "string" && m.myRank.trim() !== "") this.lastRank = m.myRank;
    const rank = parseRank(m.myRank);
    if (rank && (this.peak === null || rank.score >= this.peak.score)) this.peak = rank;
    const decided = m.result === "win" || m.result === "loss";
    for (const g of m.games) {
      if (typeof g.winningTeamId !== "number" || m.myTeamId === 0) continue;
      const won = g.winningTeamId === m.myTeamId;
      if (typeof g.onPlay === "boolean") {
        count(g.onPlay ? this.play : this.draw, won);
        if (decided) count(g.onPlay ? this.decidedPlay : this.decidedDraw, won);
      }
      if (typeof g.mulligans === "number" && !(g.mulligans < 0)) {
        let bucket = this.mulligans.get(g.mulligans);
        if (!bucket) this.mulligans.set(g.mulligans, (bucket = newTally()));
        count(bucket, won);
      }
    }
    if (!decided) return;
    const won = m.result === "win";
    if (won) this.wins += 1;
    else this.losses += 1;
    const bestOf = m.bestOf === 1 ? this.bo1 : m.bestOf === 3 ? this.bo3 : null;
    if (bestOf) {
      if (won) bestOf.wins += 1;
      else bestOf.losses += 1;
    }
    const id = m.eventId === "" ? "Unknown" : m.eventId;
    let q = this.queues.get(id);
    if (!q) this.queues.set(id, (q = { eventId: id, wins: 0, losses: 0, games: 0, bo3: 0, seenAt: at }));
    q.seenAt = at;
    q.games += 1;
    if (won) q.wins += 1;
    else q.losses += 1;
    if (m.bestOf === 3) q.bo3 += 1;

    const n = this.decided.push(m);
    if (n > 1 && m.endedAt < this.decided[n - 2].endedAt) this.ordered = false;
  }

  // Carries the trend and the stretches of ten on over the decided matches folded since (while they
  // are in end order): a fold prepared in slices has them ready when it is asked.
  advance(): void {
    if (!this.ordered) return;
    const played = this.decided;
    for (let i = this.trend.length; i < played.length; i += 1) {
      if (played[i].result === "win") this.lastTen += 1;
      if (i >= RUN && played[i - RUN].result === "win") this.lastTen -= 1;
      this.trend.push(this.lastTen / Math.min(RUN, i + 1));
      if (i === RUN - 1) this.tens = { best: this.lastTen, worst: this.lastTen };
      else if (this.tens) {
        if (this.lastTen > this.tens.best) this.tens.best = this.lastTen;
        if (this.lastTen < this.tens.worst) this.tens.worst = this.lastTen;
      }
    }
  }

  // The decided matches in play order as the reference orders them (`oldestFirst` of the list's
  // decided matches), with the streak, the rolling-10 trend and the stretches of ten along them.
  private sequence(): Sequence {
    const count = this.decided.length;
    if (this.sequenceAt && this.sequenceAt.count === count) return this.sequenceAt.value;
    let value: Sequence;
    if (this.ordered) {
      this.advance();
      const played = this.decided;
      value = { played, streak: currentStreak(played), trend: this.trend.slice(), runs: this.tens && { ...this.tens } };
    } else {
      const played = oldestFirst(this.decided.slice().reverse());
      const trend: number[] = new Array(played.length);
      let wins = 0;
      for (let i = 0; i < played.length; i += 1) {
        if (played[i].result === "win") wins += 1;
        if (i >= RUN && played[i - RUN].result === "win") wins -= 1;
        trend[i] = wins / Math.min(RUN, i + 1);
      }
      value = { played, streak: currentStreak(played), trend, runs: tenMatchRuns(played) };
    }
    this.sequenceAt = { count, value };
    return value;
  }

  // The matches in list order (newest first).
  listed(): TrackedMatch[] {
    return this.all.slice().reverse();
  }

  record(): MatchRecord {
    return record(this.wins, this.losses);
  }

  tiles() {
    const n = this.all.length;
    const lastResults: TrackedMatch[] = [];
    for (let i = n - 1; i >= 0 && lastResults.length < 10; i -= 1) lastResults.push(this.all[i]);
    return { count: n, record: this.record(), lastResults, lastRank: this.lastRank };
  }

  today(now: number): TodayTiles | null {
    const { played, streak, trend } = this.sequence();
    const midnight = localMidnight(now);
    let wins = 0;
    let losses = 0;
    for (let i = played.length - 1; i >= 0 && played[i].endedAt >= midnight; i -= 1) {
      const m = played[i];
      if (m.endedAt > now) continue;
      if (m.result === "win") wins += 1;
      else losses += 1;
    }
    const today = record(wins, losses);
    if (today.decided === 0 && streak === null) return null;
    return { today, streak: streak ? { ...streak } : null, trend };
  }

  perQueue(): QueueRow[] {
    return [...this.queues.values()]
      .sort((a, b) => b.seenAt - a.seenAt)
      .filter((r) => r.games >= 2)
      .map((r) => ({ eventId: r.eventId, label: queueLabel(r.eventId), wins: r.wins, losses: r.losses, games: r.games, rate: r.wins / r.games, bo3Share: r.bo3 / r.games }))
      .sort((a, b) => b.games - a.games || b.rate - a.rate || (a.label < b.label ? -1 : a.label > b.label ? 1 : 0));
  }

  breakdown(): BreakdownRow[] {
    const rows: BreakdownRow[] = [];
    const row = (label: string, t: Tally): BreakdownRow => ({ label, wins: t.wins, losses: t.games - t.wins, rate: rate(t) });
    if (this.play.games > 0) rows.push(row("On the play · games", this.play));
    if (this.draw.games > 0) rows.push(row("On the draw · games", this.draw));
    for (const [mulligans, t] of [...this.mulligans.entries()].sort((a, b) => a[0] - b[0])) {
      if (t.games < 3) continue;
      rows.push(row(mulligans === 0 ? "Kept 7 · games" : `Mulled −${mulligans} · games`, t));
    }
    const { bo1, bo3 } = this;
    if (bo1.wins + bo1.losses > 0 && bo3.wins + bo3.losses > 0) {
      rows.push(row("Best of one", { wins: bo1.wins, games: bo1.wins + bo1.losses }));
      rows.push(row("Best of three", { wins: bo3.wins, games: bo3.wins + bo3.losses }));
    }
    return rows;
  }

  story(): SeasonStory {
    let bestDeck: SeasonStory["bestDeck"] = null;
    for (const d of this.decidedDecks()) {
      if (d.wins + d.losses < 3) continue;
      const r = d.wins / (d.wins + d.losses);
      if (bestDeck === null || r > bestDeck.rate) bestDeck = { key: d.key, name: nameOf(d), rate: r };
    }
    return { games: this.all.length, record: this.record(), peak: this.peak, bestDeck };
  }

  insights(): Insight[] {
    const chips: Insight[] = [];
    let cold: DeckAcc | null = null;
    let hot: DeckAcc | null = null;
    const rateOf = (d: DeckAcc) => d.wins / (d.wins + d.losses);
    for (const d of this.decidedDecks()) {
      if (d.wins + d.losses < 5) continue;
      if (cold === null || rateOf(d) < rateOf(cold)) cold = d;
      if (hot === null || rateOf(d) > rateOf(hot)) hot = d;
    }
    if (cold && rateOf(cold) < 0.45) {
      chips.push({ kind: "warning", label: "Cold deck", detail: `${nameOf(cold)} · ${pct(rateOf(cold))}% (${cold.wins + cold.losses}g)`, deckKey: cold.key });
    }
    if (hot && rateOf(hot) >= 0.55) {
      chips.push({ kind: "good", label: "Hot deck", detail: `${nameOf(hot)} · ${pct(rateOf(hot))}% (${hot.wins + hot.losses}g)`, deckKey: hot.key });
    }
    const play = rate(this.decidedPlay);
    const draw = rate(this.decidedDraw);
    const gap = play !== null && draw !== null ? play - draw : null;
    if (this.decidedPlay.games >= 5 && this.decidedDraw.games >= 5 && gap !== null && Math.abs(gap) >= 0.08) {
      chips.push({ kind: "neutral", label: gap > 0 ? "Play-skewed" : "Draw-skewed", detail: `Play ${pct(play!)}% · Draw ${pct(draw!)}% · game-level`, deckKey: null });
    }
    const { played, streak, runs } = this.sequence();
    if (runs) {
      const { best, worst } = runs;
      if (best / 10 >= 0.7) chips.push({ kind: "good", label: "Hot stretch", detail: `Best 10 · ${best * 10}% (${best}–${10 - best})`, deckKey: null });
      if (worst / 10 <= 0.3) chips.push({ kind: "warning", label: "Cold stretch", detail: `Worst 10 · ${worst * 10}% (${worst}–${10 - worst})`, deckKey: null });
    }
    const losses = streak?.result === "loss" ? streak.count : 0;
    if (losses >= 3) {
      const newest = played[played.length - 1];
      const name = typeof newest.deckName === "string" && newest.deckName !== "" ? newest.deckName : "Unknown deck";
      chips.push({ kind: "warning", label: `${losses}L streak`, detail: name, deckKey: deckKey(newest) });
    }
    return chips.slice(0, 6);
  }

  // Decks with decided matches, in list order of their first decided match.
  private decidedDecks(): DeckAcc[] {
    return [...this.decks.decks.values()].filter((d) => d.decidedAt >= 0).sort((a, b) => b.decidedAt - a.decidedAt);
  }
}

function count(t: Tally, won: boolean): void {
  t.games += 1;
  if (won) t.wins += 1;
}

const nameOf = (d: DeckAcc) => (d.name === "" ? "Unknown deck" : d.name);

// Which matches a fold takes: those at or after their deck's fresh-run start (no table: all), of one
// season or all time, and of one queue or all.
interface FoldFilter {
  runs: ReadonlyMap<string, number> | null;
  time: TimeFilter;
  queue: string | null;
}

interface Folding<T> {
  filter: FoldFilter;
  fold: T;
  // How many matches of the history (in play order) the fold has looked at.
  next: number;
  // What was last answered, with the `next` it was answered at.
  answered?: { next: number; runs: string; value: unknown };
}

// The seasons of the matches a fresh-run table leaves visible, how many it hides, and the visible
// ones in play order.
class VisibleFold {
  readonly seasons = new Set<string>();
  readonly shown: TrackedMatch[] = [];
  hidden = 0;
  private last = "";
  private listed: { count: number; list: TrackedMatch[] } | null = null;

  add(m: TrackedMatch, season: string, shown: boolean): void {
    if (!shown) {
      this.hidden += 1;
      return;
    }
    this.shown.push(m);
    if (season === this.last) return;
    this.last = season;
    if (season !== "") this.seasons.add(season);
  }

  // The visible matches in list order (newest first).
  inListOrder(): TrackedMatch[] {
    if (this.listed?.count !== this.shown.length) this.listed = { count: this.shown.length, list: this.shown.slice().reverse() };
    return this.listed.list;
  }
}

const FOLDS_KEPT = 8;

// A history list seen by the page: its matches in play order with their deck and season keys, and the
// folds made over it.
class HistoryFolds {
  list: readonly TrackedMatch[];
  readonly played: TrackedMatch[] = [];
  readonly keys: string[] = [];
  readonly seasons: string[] = [];
  private readonly read = seasonKeyReader();
  private readonly folds = new Map<string, Folding<StatsFold>>();
  private readonly visible = new Map<ReadonlyMap<string, number> | null, Folding<VisibleFold>>();
  private decks: Folding<DeckFold> | null = null;

  constructor(list: readonly TrackedMatch[]) {
    this.list = list;
    this.append(list, list.length);
  }

  // Takes the first `count` matches of `list` (newest first) as the newest of the history.
  append(list: readonly TrackedMatch[], count: number): void {
    for (let i = count - 1; i >= 0; i -= 1) {
      const m = list[i];
      this.played.push(m);
      this.keys.push(deckKey(m));
      this.seasons.push(this.read(m.endedAt));
    }
  }

  private takes(filter: FoldFilter, i: number): boolean {
    const m = this.played[i];
    if (filter.runs !== null && m.endedAt < (filter.runs.get(this.keys[i]) ?? 0)) return false;
    if (filter.time !== "all" && this.seasons[i] !== filter.time) return false;
    return filter.queue === null || m.eventId === filter.queue;
  }

  // Folds what the fold has not seen yet, at most `budget` matches of the history; answers whether
  // it has seen them all.
  private catchUp(f: Folding<StatsFold>, budget = Infinity): boolean {
    const end = Math.min(this.played.length, f.next + budget);
    for (let i = f.next; i < end; i += 1) if (this.takes(f.filter, i)) f.fold.add(this.played[i], this.keys[i]);
    f.next = end;
    return end === this.played.length;
  }

  private folding(filter: FoldFilter): Folding<StatsFold> {
    const key = `${runsId(filter.runs)}|${filter.time}|${filter.queue ?? ""}`;
    let f = this.folds.get(key);
    if (f) {
      // The most recently asked stays, the oldest goes first.
      this.folds.delete(key);
    } else {
      f = { filter, fold: new StatsFold(), next: 0 };
      if (this.folds.size >= FOLDS_KEPT) this.folds.delete(this.folds.keys().next().value!);
    }
    this.folds.set(key, f);
    return f;
  }

  fold(filter: FoldFilter): Folding<StatsFold> {
    const f = this.folding(filter);
    this.catchUp(f);
    return f;
  }

  // Folds up to `budget` more matches of the history into a filter's fold; answers what is left of
  // the budget.
  prepare(filter: FoldFilter, budget: number): number {
    const f = this.folding(filter);
    const from = f.next;
    this.catchUp(f, budget);
    f.fold.advance();
    return budget - (f.next - from);
  }

  visibleOf(runs: ReadonlyMap<string, number> | null): VisibleFold {
    let f = this.visible.get(runs);
    if (!f) {
      if (this.visible.size >= 4) this.visible.clear();
      f = { filter: { runs, time: "all", queue: null }, fold: new VisibleFold(), next: 0 };
      this.visible.set(runs, f);
    }
    for (let i = f.next; i < this.played.length; i += 1) f.fold.add(this.played[i], this.seasons[i], this.takes(f.filter, i));
    f.next = this.played.length;
    return f.fold;
  }

  deckFold(): Folding<DeckFold> {
    const f = (this.decks ??= { filter: { runs: null, time: "all", queue: null }, fold: new DeckFold(), next: 0 });
    for (let i = f.next; i < this.played.length; i += 1) f.fold.add(this.played[i], this.keys[i]);
    f.next = this.played.length;
    return f;
  }
}

const runsTexts = new WeakMap<ReadonlyMap<string, number>, string>();

// A fresh-run table as text: the page reads the table anew on every visit, and an equal table is
// answered from the same folds.
function runsId(runs: ReadonlyMap<string, number> | null): string {
  if (runs === null) return "-";
  let text = runsTexts.get(runs);
  if (text === undefined) runsTexts.set(runs, (text = JSON.stringify([...runs])));
  return text;
}

// The folds of the list the page showed last: a new list that is the same matches with newer ones at
// its head takes them over.
let latest: HistoryFolds | null = null;
const byList = new WeakMap<readonly TrackedMatch[], HistoryFolds>();

function historyFolds(list: readonly TrackedMatch[]): HistoryFolds {
  const known = byList.get(list);
  if (known !== undefined) return known;
  const before = latest;
  if (before !== null) {
    const old = before.list;
    const added = list.length - old.length;
    let extends_ = added >= 0;
    for (let i = 0; extends_ && i < old.length; i += 1) if (list[added + i] !== old[i]) extends_ = false;
    if (extends_) {
      before.append(list, added);
      byList.delete(old);
      before.list = list;
      byList.set(list, before);
      return before;
    }
  }
  const made = new HistoryFolds(list);
  byList.set(list, made);
  latest = made;
  return made;
}

// The answer of a fold, made again only when the fold has seen more or the run table changed.
function answered<T>(f: Folding<unknown>, runs: ReadonlyMap<string, number>, make: () => T): T {
  const a = f.answered;
  const table = runsId(runs);
  if (a && a.next === f.next && a.runs === table) return a.value as T;
  const value = make();
  f.answered = { next: f.next, runs: table, value };
  return value;
}

interface FoldedPart {
  shown: TrackedMatch[];
  tiles: StatsModel["tiles"];
  perQueue: QueueRow[];
  breakdown: BreakdownRow[];
  decks: DeckSummary[];
}

function shownPart(f: Folding<StatsFold>, runs: ReadonlyMap<string, number>, all: TrackedMatch[] | null): FoldedPart {
  return answered(f, runs, () => ({
    // The whole list, filtered by nothing, is shown as the list itself.
    shown: all ?? f.fold.listed(),
    tiles: f.fold.tiles(),
    perQueue: f.fold.perQueue(),
    breakdown: f.fold.breakdown(),
    decks: f.fold.decks.summaries(runs),
  }));
}

interface StoryPart {
  story: SeasonStory;
  insights: Insight[];
}

const storyAnswers = new WeakMap<StatsFold, { next: number; value: StoryPart }>();

// The story and the chips of a fold, made again only when the fold has seen more.
function storyOf(f: Folding<StatsFold>): StoryPart {
  const a = storyAnswers.get(f.fold);
  if (a && a.next === f.next) return a.value;
  const value = { story: f.fold.story(), insights: f.fold.insights() };
  storyAnswers.set(f.fold, { next: f.next, value });
  return value;
}

// The page model, as `statsModel` answers it, from the folds of the list.
export function statsModelOf(input: StatsModelInput): StatsModel {
  const { matches, runs, timeFilter, queueFilter, now } = input;
  const folds = historyFolds(matches);
  const runsFilter = runs.size === 0 ? null : runs;
  const shownVisible = folds.visibleOf(runsFilter);
  const seasons = [...shownVisible.seasons].sort((a, b) => (a < b ? 1 : a > b ? -1 : 0));
  const time = effectiveTimeFilter(timeFilter, seasons, now);
  const visible = runsFilter === null ? (matches as TrackedMatch[]) : shownVisible.inListOrder();

  let shownFold: StatsFold;
  let queues: string[];
  let queue: string | null;
  let part: FoldedPart;
  let story: StoryPart;
  if (time === "today") {
    // The last 24 hours move with the clock; their few matches are folded anew.
    const recent = (m: TrackedMatch) => m.endedAt > now - DAY_MS && m.endedAt <= now;
    const timed = visible.filter(recent);
    queues = [...new Set(timed.map((m) => m.eventId))].sort();
    queue = queueFilter !== null && queues.includes(queueFilter) ? queueFilter : null;
    const shown = queue === null ? timed : timed.filter((m) => m.eventId === queue);
    shownFold = foldOf(shown);
    const storyFold = foldOf(matches.filter(recent));
    part = { shown, tiles: shownFold.tiles(), perQueue: shownFold.perQueue(), breakdown: shownFold.breakdown(), decks: shownFold.decks.summaries(runs) };
    story = { story: storyFold.story(), insights: storyFold.insights() };
  } else {
    const timed = folds.fold({ runs: runsFilter, time, queue: null });
    queues = [...timed.fold.events].sort();
    queue = queueFilter !== null && queues.includes(queueFilter) ? queueFilter : null;
    const shown = queue === null ? timed : folds.fold({ runs: runsFilter, time, queue });
    shownFold = shown.fold;
    const whole = runsFilter === null && time === "all" && queue === null;
    part = shownPart(shown, runs, whole ? (matches as TrackedMatch[]) : null);
    story = storyOf(folds.fold({ runs: null, time, queue: null }));
  }

  const deckFolding = folds.deckFold();
  const exportDecks = answered(deckFolding, runs, () => deckFolding.fold.summaries(runs));
  const decks = withRunDecks(part.decks, exportDecks);
  return {
    visible,
    hidden: shownVisible.hidden,
    seasons,
    timeFilter: time,
    queues,
    queueFilter: queue,
    shown: part.shown,
    decks,
    exportDecks,
    story: story.story,
    insights: story.insights,
    tiles: part.tiles,
    today: shownFold.today(now),
    perQueue: part.perQueue,
    breakdown: part.breakdown,
  };
}

const runDecks = new WeakMap<DeckSummary[], { exportDecks: DeckSummary[]; decks: DeckSummary[] }>();

// A deck on a fresh run stays listed before its first new match, so its run can still be ended.
function withRunDecks(shown: DeckSummary[], exportDecks: DeckSummary[]): DeckSummary[] {
  const known = runDecks.get(shown);
  if (known && known.exportDecks === exportDecks) return known.decks;
  const listed = new Set(shown.map((d) => d.key));
  const extra = exportDecks.filter((d) => d.runActive && !listed.has(d.key));
  const decks = extra.length === 0 ? shown : [...shown, ...extra.map((d) => runOnly(d))];
  runDecks.set(shown, { exportDecks, decks });
  return decks;
}

function runOnly(d: DeckSummary): DeckSummary {
  return { key: d.key, name: d.name, matches: [], runActive: true, lastPlayedAt: 0, firstPlayedAt: 0, format: "unknown" };
}

function foldOf(list: readonly TrackedMatch[]): StatsFold {
  const fold = new StatsFold();
  for (let i = list.length - 1; i >= 0; i -= 1) fold.add(list[i], deckKey(list[i]));
  return fold;
}

// Folds up to `budget` matches of what a page is likely to ask next (all time, with and without the
// fresh-run table), so that asking it answers at once; a page calls it a slice at a time. Answers
// whether anything is left to fold.
export function prepareStatsFolds(matches: readonly TrackedMatch[], runs: ReadonlyMap<string, number>, budget: number): boolean {
  const folds = historyFolds(matches);
  const filters: FoldFilter[] = [{ runs: null, time: "all", queue: null }];
  if (runs.size > 0) filters.push({ runs, time: "all", queue: null });
  let left = budget;
  for (const filter of filters) {
    left = folds.prepare(filter, left);
    if (left <= 0) return true;
  }
  return false;
}
