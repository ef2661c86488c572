// Periods of play (the last 7 days, today, the current session) and their summaries.
import { parseRank } from "./rank";
import { deckKey } from "./records";
import { localMidnight } from "./time";
import type { TrackedMatch } from "./types";

export const WEEK_MS = 604_800_000;
export const SESSION_GAP_MS = 10_800_000;

export interface Period {
  from: number;
  to: number;
}

export const last7Days = (now = Date.now()): Period => ({ from: now - WEEK_MS, to: now });
export const todayPeriod = (now = Date.now()): Period => ({ from: localMidnight(now), to: now });

// The current session: walking back from the newest match (in end order, equal ends in list order)
// while the gaps between ends stay within 3 h. The ends are counted into 3-hour buckets instead of
// sorted: two ends in one bucket are within 3 h, an empty bucket between two ends puts them further
// apart, and neighbouring buckets are within 3 h when the earlier's last end and the later's first
// are. A long history costs two passes, not a sort.
export function sessionPeriod(matches: readonly { startedAt: number; endedAt: number }[], now = Date.now()): Period {
  const buckets = new Map<number, { first: number; last: number }>();
  let newest = -Infinity;
  for (const m of matches) {
    const end = m.endedAt;
    if (!(end > 0)) continue;
    if (end === Infinity) return sortedSessionPeriod(matches);
    const k = Math.floor(end / SESSION_GAP_MS);
    const b = buckets.get(k);
    if (!b) buckets.set(k, { first: end, last: end });
    else if (end < b.first) b.first = end;
    else if (end > b.last) b.last = end;
    if (end > newest) newest = end;
  }
  if (newest === -Infinity) return { from: now, to: now };
  let k = Math.floor(newest / SESSION_GAP_MS);
  for (;;) {
    const before = buckets.get(k - 1);
    if (!before || buckets.get(k)!.first - before.last > SESSION_GAP_MS) break;
    k -= 1;
  }
  const from = buckets.get(k)!.first;
  // Of equal ends the first in list order starts the session, as a stable sort puts it first.
  const start = matches.find((m) => m.endedAt === from)!;
  return { from: start.startedAt > 0 ? start.startedAt : start.endedAt, to: newest };
}

// The same by sorting the ended matches, for ends no bucket holds.
function sortedSessionPeriod(matches: readonly { startedAt: number; endedAt: number }[]): Period {
  const sorted = matches.filter((m) => m.endedAt > 0).sort((a, b) => a.endedAt - b.endedAt);
  let first = sorted.length - 1;
  while (first > 0 && sorted[first].endedAt - sorted[first - 1].endedAt <= SESSION_GAP_MS) first -= 1;
  const start = sorted[first];
  return { from: start.startedAt > 0 ? start.startedAt : start.endedAt, to: sorted[sorted.length - 1].endedAt };
}

// The session still going at `now`: the session above, unless its newest match ended more than 3 h
// before now (then a block of last week would pass for today's); matches that end after now (a clock
// set back) are not part of it. Empty is a period at now that holds no match.
export function currentSession(matches: readonly TrackedMatch[], now = Date.now()): Period {
  const known = sessionOf(matches);
  // With every match ended by now the session is the list's own, the same at any time.
  const period = known.period !== null && known.newest <= now ? known.period : sessionPeriod(matches.filter((m) => m.endedAt <= now), now);
  return now - period.to > SESSION_GAP_MS ? { from: now, to: now } : period;
}

// `sessionPeriod` of a list, found once per list: the overlay's records and its summary ask for the
// same list after every match.
export function listSessionPeriod(matches: readonly TrackedMatch[], now = Date.now()): Period {
  return sessionOf(matches).period ?? { from: now, to: now };
}

// The newest end of a list and its session (null without an ended match), found once per list: a
// deck card's menu asks on every draw, over the whole history.
const sessions = new WeakMap<readonly TrackedMatch[], { newest: number; period: Period | null }>();

function sessionOf(matches: readonly TrackedMatch[]): { newest: number; period: Period | null } {
  let known = sessions.get(matches);
  if (!known) {
    let newest = -Infinity;
    for (const m of matches) if (m.endedAt > newest) newest = m.endedAt;
    known = { newest, period: newest > 0 ? sessionPeriod(matches) : null };
    sessions.set(matches, known);
  }
  return known;
}

export interface PeriodDeck {
  key: string;
  name: string;
  wins: number;
  losses: number;
  games: number;
  winRate: number;
}

export interface PeriodSummary {
  wins: number;
  losses: number;
  draws: number;
  games: number;
  winRate: number;
  decks: PeriodDeck[];
  bestDeck: PeriodDeck | null;
  worstDeck: PeriodDeck | null;
  startRank: string | null;
  endRank: string | null;
  rankChange: string | null;
}

// Summary of the matches whose `endedAt` lies in [from, to]. Ranks are taken in play order (oldest
// first by `endedAt`), whatever order the list has.
export function periodSummary(matches: readonly TrackedMatch[], period: Period): PeriodSummary {
  const inPeriod = matches
    .filter((m) => m.endedAt >= period.from && m.endedAt <= period.to)
    .sort((a, b) => a.endedAt - b.endedAt);
  let wins = 0;
  let losses = 0;
  let draws = 0;
  const decks = new Map<string, PeriodDeck>();
  for (const m of inPeriod) {
    if (m.result === "win") wins += 1;
    else if (m.result === "loss") losses += 1;
    else if (m.result === "draw") draws += 1;
    if (m.result !== "win" && m.result !== "loss") continue;
    const key = deckKey(m);
    let deck = decks.get(key);
    if (!deck) {
      deck = { key, name: "Unknown deck", wins: 0, losses: 0, games: 0, winRate: 0 };
      decks.set(key, deck);
    }
    if (typeof m.deckName === "string" && m.deckName.trim() !== "") deck.name = m.deckName;
    if (m.result === "win") deck.wins += 1;
    else deck.losses += 1;
    deck.games += 1;
    deck.winRate = deck.wins / deck.games;
  }
  const ranked = [...decks.values()].filter((d) => d.games >= 2).sort((a, b) => b.winRate - a.winRate || b.games - a.games);
  const ranks = inPeriod.map((m) => m.myRank).filter((r): r is string => typeof r === "string" && r.trim() !== "");
  const startRank = ranks.length > 0 ? ranks[0] : null;
  const endRank = ranks.length > 0 ? ranks[ranks.length - 1] : null;
  let rankChange: string | null = null;
  if (startRank !== null && endRank !== null) {
    const a = parseRank(startRank);
    const b = parseRank(endRank);
    rankChange = a && b && Math.abs(a.score - b.score) < 0.01 ? "rank held" : `${startRank} → ${endRank}`;
  }
  const decided = wins + losses;
  return {
    wins,
    losses,
    draws,
    games: wins + losses + draws,
    winRate: decided > 0 ? wins / decided : 0,
    decks: [...decks.values()],
    bestDeck: ranked.length > 0 ? ranked[0] : null,
    worstDeck: ranked.length >= 2 ? ranked[ranked.length - 1] : null,
    startRank,
    endRank,
    rankChange,
  };
}

// The stretch of play a summary covers, as its headline names it.
export type PeriodName = "week" | "session";

// "No matches this week" or "This week: 57% WR · 4–3"; "This session: …" for a session's figures.
export function weekLabel(s: PeriodSummary, period: PeriodName = "week"): string {
  if (s.games === 0) return `No matches this ${period}`;
  return `This ${period}: ${Math.round(s.winRate * 100)}% WR · ${s.wins}–${s.losses}`;
}
