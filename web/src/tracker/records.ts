// Records and splits over match lists. Every function leaves its input unchanged.
import type { TrackedGame, TrackedMatch } from "./types";

// The key that groups matches by deck: deckId, else deckName, else deckHash, else "unknown". An empty
// text is a key like any other.
export function deckKey(m: TrackedMatch): string {
  if (typeof m.deckId === "string") return m.deckId;
  if (typeof m.deckName === "string") return m.deckName;
  if (typeof m.deckHash === "string") return m.deckHash;
  return "unknown";
}

export interface Accumulator {
  wins: number;
  games: number;
  rate: number | null;
}

export const emptyAccumulator = (): Accumulator => ({ wins: 0, games: 0, rate: null });

// Counts one decided game into an accumulator.
export function addGame(acc: Accumulator, won: boolean): void {
  acc.games += 1;
  if (won) acc.wins += 1;
  acc.rate = acc.wins / acc.games;
}

// Whether a game has a known winner and the match knows which team was ours; the tracker writes team
// 0 when it never learned it, and such games decide nothing.
export function isDecidedGame(m: TrackedMatch, g: TrackedGame): boolean {
  return typeof g.winningTeamId === "number" && m.myTeamId !== 0;
}

export function isWonGame(m: TrackedMatch, g: TrackedGame): boolean {
  return isDecidedGame(m, g) && g.winningTeamId === m.myTeamId;
}

// "{won}–{lost}" over the decided games of a match.
export function gamesScore(m: TrackedMatch): string {
  let won = 0;
  let lost = 0;
  for (const g of m.games) {
    if (!isDecidedGame(m, g)) continue;
    if (g.winningTeamId === m.myTeamId) won += 1;
    else lost += 1;
  }
  return `${won}–${lost}`;
}

// The games score as a row shows it: none when no game of the match is decided for this player (the
// games carry no winner, or the match no local team), where "0–0" would read as a score.
export function knownGamesScore(m: TrackedMatch): string | null {
  return m.games.some((g) => isDecidedGame(m, g)) ? gamesScore(m) : null;
}

export type Verdict = "favored" | "even" | "unfavored";

// "favored" from 0.55, "even" from 0.45, else "unfavored".
export function verdict(rate: number): Verdict {
  return rate >= 0.55 ? "favored" : rate >= 0.45 ? "even" : "unfavored";
}

// The colour class of a rate's verdict.
export const verdictClass = (rate: number | null) => `favor-${verdict(rate ?? 0)}`;

// "—" for none, else the whole percent ("57%").
export function percentLabel(rate: number | null | undefined): string {
  return typeof rate === "number" && Number.isFinite(rate) ? `${Math.round(rate * 100)}%` : "—";
}

// "+4 pts", "−2 pts", "±0 pts" or "—".
export function pointsLabel(delta: number | null | undefined): string {
  if (typeof delta !== "number" || !Number.isFinite(delta)) return "—";
  const t = Math.round(delta * 100);
  const sign = t > 0 ? "+" : t < 0 ? "−" : "±";
  return `${sign}${Math.abs(t)} pts`;
}

export interface MatchRecord {
  wins: number;
  losses: number;
  decided: number;
  rate: number | null;
}

// Wins and losses over the matches that ended "win" or "loss".
export function matchRecord(matches: readonly TrackedMatch[]): MatchRecord {
  let wins = 0;
  let losses = 0;
  for (const m of matches) {
    if (m.result === "win") wins += 1;
    else if (m.result === "loss") losses += 1;
  }
  const decided = wins + losses;
  return { wins, losses, decided, rate: decided > 0 ? wins / decided : null };
}

export const isDecidedMatch = (m: TrackedMatch) => m.result === "win" || m.result === "loss";

export interface PlayDrawSplit {
  play: Accumulator;
  draw: Accumulator;
  gap: number | null;
}

// Decided games with a known `onPlay`, on the play and on the draw.
export function playDrawSplit(matches: readonly TrackedMatch[]): PlayDrawSplit {
  const play = emptyAccumulator();
  const draw = emptyAccumulator();
  for (const m of matches) {
    for (const g of m.games) {
      if (!isDecidedGame(m, g) || typeof g.onPlay !== "boolean") continue;
      addGame(g.onPlay ? play : draw, g.winningTeamId === m.myTeamId);
    }
  }
  const gap = play.rate !== null && draw.rate !== null ? play.rate - draw.rate : null;
  return { play, draw, gap };
}

export interface SideboardSplit {
  g1: Accumulator;
  post: Accumulator;
  delta: number | null;
  matchesConsidered: number;
}

// Game 1 against the games after sideboarding, over best-of-three matches.
export function sideboardSplit(matches: readonly TrackedMatch[]): SideboardSplit {
  const g1 = emptyAccumulator();
  const post = emptyAccumulator();
  let matchesConsidered = 0;
  for (const m of matches) {
    if (m.bestOf !== 3) continue;
    let considered = false;
    m.games.forEach((g, i) => {
      if (!isDecidedGame(m, g)) return;
      considered = true;
      addGame(i === 0 ? g1 : post, g.winningTeamId === m.myTeamId);
    });
    if (considered) matchesConsidered += 1;
  }
  const delta = g1.rate !== null && post.rate !== null ? post.rate - g1.rate : null;
  return { g1, post, delta, matchesConsidered };
}

export interface MulliganBucket extends Accumulator {
  mulligans: number;
}

export interface MulliganSplit {
  buckets: MulliganBucket[];
  stamped: number;
  average: number | null;
  keep7Rate: number | null;
}

// Decided games with a mulligan count, per count.
export function mulliganSplit(matches: readonly TrackedMatch[]): MulliganSplit {
  const byCount = new Map<number, MulliganBucket>();
  let stamped = 0;
  let total = 0;
  let kept = 0;
  for (const m of matches) {
    for (const g of m.games) {
      if (!isDecidedGame(m, g) || typeof g.mulligans !== "number" || g.mulligans < 0) continue;
      stamped += 1;
      total += g.mulligans;
      if (g.mulligans === 0) kept += 1;
      let bucket = byCount.get(g.mulligans);
      if (!bucket) {
        bucket = { mulligans: g.mulligans, ...emptyAccumulator() };
        byCount.set(g.mulligans, bucket);
      }
      addGame(bucket, g.winningTeamId === m.myTeamId);
    }
  }
  const buckets = [...byCount.values()].sort((a, b) => a.mulligans - b.mulligans);
  return {
    buckets,
    stamped,
    average: stamped > 0 ? total / stamped : null,
    keep7Rate: stamped > 0 ? kept / stamped : null,
  };
}

export interface FirstLandSplit {
  early: Accumulator;
  onThree: Accumulator;
  late: Accumulator;
  stamped: number;
  averageTurn: number | null;
}

// Decided games with a first-land turn: turns 1–2, turn 3 and later.
export function firstLandSplit(matches: readonly TrackedMatch[]): FirstLandSplit {
  const early = emptyAccumulator();
  const onThree = emptyAccumulator();
  const late = emptyAccumulator();
  let stamped = 0;
  let total = 0;
  for (const m of matches) {
    for (const g of m.games) {
      const turn = g.firstLandTurn;
      if (!isDecidedGame(m, g) || typeof turn !== "number" || turn < 1) continue;
      stamped += 1;
      total += turn;
      addGame(turn <= 2 ? early : turn === 3 ? onThree : late, g.winningTeamId === m.myTeamId);
    }
  }
  return { early, onThree, late, stamped, averageTurn: stamped > 0 ? total / stamped : null };
}

// The results of the last `n` decided matches, oldest first by `endedAt`, as "W" and "L".
export function formString(matches: readonly TrackedMatch[], n = 10): string {
  const decided = matches.filter(isDecidedMatch).sort((a, b) => a.endedAt - b.endedAt);
  return decided
    .slice(Math.max(0, decided.length - n))
    .map((m) => (m.result === "win" ? "W" : "L"))
    .join("");
}

export interface Streak {
  result: "win" | "loss";
  count: number;
}

// The current streak over decided matches in play order: the result of the newest and how many of the
// newest share it; null without decided matches.
export function currentStreak(decidedInOrder: readonly TrackedMatch[]): Streak | null {
  const n = decidedInOrder.length;
  if (n === 0) return null;
  const result = decidedInOrder[n - 1].result === "win" ? "win" : "loss";
  let count = 0;
  for (let i = n - 1; i >= 0 && decidedInOrder[i].result === result; i -= 1) count += 1;
  return { result, count };
}

// The longest run of wins over decided matches in play order.
export function longestWinRun(decidedInOrder: readonly TrackedMatch[]): number {
  let best = 0;
  let run = 0;
  for (const m of decidedInOrder) {
    run = m.result === "win" ? run + 1 : 0;
    if (run > best) best = run;
  }
  return best;
}

export const RUN_LENGTH = 10;

// The most and the fewest wins in any 10 consecutive decided matches (in play order); null with fewer
// than 10.
export function tenMatchRuns(decidedInOrder: readonly TrackedMatch[]): { best: number; worst: number } | null {
  if (decidedInOrder.length < RUN_LENGTH) return null;
  let wins = 0;
  for (let i = 0; i < RUN_LENGTH; i += 1) if (decidedInOrder[i].result === "win") wins += 1;
  let best = wins;
  let worst = wins;
  for (let i = RUN_LENGTH; i < decidedInOrder.length; i += 1) {
    if (decidedInOrder[i].result === "win") wins += 1;
    if (decidedInOrder[i - RUN_LENGTH].result === "win") wins -= 1;
    if (wins > best) best = wins;
    if (wins < worst) worst = wins;
  }
  return { best, worst };
}
