// What the deck card shows for one deck and a time window: the window's matches of the deck, their
// record, rank now and peak, the newest best-of and the streak. Pure.
import { currentSession, last7Days, todayPeriod, type Period } from "../../tracker/periods";
import { parseRank, rankLabel, type RankRecord } from "../../tracker/rank";
import { currentStreak, isDecidedMatch, matchRecord } from "../../tracker/records";
import { currentSeasonKey, seasonKey } from "../../tracker/time";
import type { TrackedMatch } from "../../tracker/types";

export type DeckCardScope = "all" | "season" | "run" | "session" | "day" | "week";

export const DECK_SCOPES: readonly { scope: DeckCardScope; label: string; detail: string }[] = [
  { scope: "all", label: "All-time on this deck", detail: "Full history · list + W–L + peak rank" },
  { scope: "season", label: "This ranked season", detail: "Current month ladder window" },
  { scope: "run", label: "This fresh run", detail: "Since you started the run" },
  { scope: "session", label: "This session", detail: "Today’s play block" },
  { scope: "day", label: "Today", detail: "Calendar day so far" },
  { scope: "week", label: "Last 7 days", detail: "Rolling week on this deck" },
];

export const SCOPE_KICKERS: Record<DeckCardScope, string> = {
  session: "This session · tracked locally",
  day: "Today · tracked locally",
  run: "Fresh run · tracked locally",
  week: "Last 7 days · tracked locally",
  season: "This season · tracked locally",
  all: "All-time · tracked locally",
};

export const SCOPE_SHORT: Record<DeckCardScope, string> = {
  session: "Session",
  day: "Today",
  run: "Run",
  week: "7 days",
  season: "Season",
  all: "All-time",
};

export interface DeckWindowFacts {
  matches: number;
  wins: number;
  losses: number;
  rate: number | null;
  rankNow: string | null;
  peak: string | null;
  bestOf: number | null;
  streak: string | null;
}

const inPeriod = (p: Period) => (m: TrackedMatch) => m.endedAt >= p.from && m.endedAt <= p.to;

// The deck's matches a window counts. The session is the player's current block of play over every
// deck (`all`), so a block that ended hours ago is not "this session".
export function scopeMatches(
  scope: DeckCardScope,
  deckMatches: readonly TrackedMatch[],
  all: readonly TrackedMatch[],
  runStart: number | undefined,
  now: number,
): TrackedMatch[] {
  switch (scope) {
    case "all":
      return [...deckMatches];
    case "season": {
      const current = currentSeasonKey(now);
      return deckMatches.filter((m) => seasonKey(m.endedAt) === current);
    }
    case "run":
      return runStart === undefined ? [] : deckMatches.filter((m) => m.endedAt >= runStart);
    case "session":
      return deckMatches.filter(inPeriod(currentSession(all, now)));
    case "day":
      return deckMatches.filter(inPeriod(todayPeriod(now)));
    case "week":
      return deckMatches.filter(inPeriod(last7Days(now)));
  }
}

// The facts of a window's matches (in any order).
export function deckWindowFacts(matches: readonly TrackedMatch[]): DeckWindowFacts {
  const ordered = [...matches].sort((a, b) => a.endedAt - b.endedAt);
  const record = matchRecord(ordered);
  let latest: RankRecord | null = null;
  let peak: RankRecord | null = null;
  for (const m of ordered) {
    const r = parseRank(m.myRank);
    if (!r) continue;
    latest = r;
    if (!peak || r.score > peak.score) peak = r;
  }
  const streak = currentStreak(ordered.filter(isDecidedMatch));
  const newest = ordered[ordered.length - 1];
  return {
    matches: ordered.length,
    wins: record.wins,
    losses: record.losses,
    rate: record.rate,
    rankNow: latest ? rankLabel(latest) : null,
    peak: peak ? rankLabel(peak) : null,
    bestOf: newest ? newest.bestOf : null,
    streak: streak && streak.count > 1 ? `${streak.result} streak ×${streak.count}` : null,
  };
}

// The menu's windows: the run only with a fresh run, and a window without a match of the deck offered
// but disabled.
export function deckScopeOptions(deckMatches: readonly TrackedMatch[], all: readonly TrackedMatch[], runStart: number | undefined, now: number) {
  return DECK_SCOPES.filter((s) => s.scope !== "run" || runStart !== undefined).map((s) => ({
    id: s.scope,
    label: s.label,
    detail: s.detail,
    disabled: scopeMatches(s.scope, deckMatches, all, runStart, now).length === 0,
  }));
}
