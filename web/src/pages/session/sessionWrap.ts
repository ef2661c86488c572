// The session wrap: once a block of play has ended (20 minutes without a new match), a summary of it
// to look at or share. Pure, apart from the list of wraps the player dismissed.
import { readJson, writeJson } from "../../prefs/storage";
import { periodSummary, sessionPeriod, type PeriodSummary } from "../../tracker/periods";
import { isDecidedMatch } from "../../tracker/records";
import type { TrackedMatch } from "../../tracker/types";

export const WRAP_QUIET_MS = 1_200_000;
export const WRAP_DISMISSED_KEY = "kst.sessionWrap.dismissed";
export const WRAP_DISMISSED_KEPT = 30;

export interface SessionWrap {
  fromMs: number;
  toMs: number;
  stats: PeriodSummary;
  bestDeckName: string | null;
  matchCount: number;
  key: string;
}

export interface WrapState {
  wrap: SessionWrap | null;
  // How long until a session still going counts as ended, when that is what holds the wrap back.
  waitMs: number | null;
}

// The wrap of the session at `now`. Matches that end after now (a clock set back) are not part of the
// session: one of them would hold the wrap back for as long as the clock is wrong.
export function sessionWrap(matches: readonly TrackedMatch[], now: number): WrapState {
  const past = matches.filter((m) => m.endedAt > 0 && m.endedAt <= now);
  if (past.length === 0) return { wrap: null, waitMs: null };
  const period = sessionPeriod(past, now);
  const inWindow = past.filter((m) => m.endedAt >= period.from && m.endedAt <= period.to);
  if (inWindow.filter(isDecidedMatch).length < 3) return { wrap: null, waitMs: null };
  const newest = inWindow.reduce((n, m) => Math.max(n, m.endedAt), 0);
  const quiet = now - newest;
  if (quiet < WRAP_QUIET_MS) return { wrap: null, waitMs: WRAP_QUIET_MS - quiet };
  const stats = periodSummary(past, period);
  let best: PeriodSummary["decks"][number] | null = null;
  for (const d of stats.decks) if (d.games >= 2 && (!best || d.winRate > best.winRate)) best = d;
  return {
    wrap: {
      fromMs: period.from,
      toMs: period.to,
      stats,
      bestDeckName: best ? best.name : null,
      matchCount: inWindow.length,
      key: `${period.from}-${period.to}-${stats.wins}-${stats.losses}`,
    },
    waitMs: null,
  };
}

export function wrapTitle(w: SessionWrap): string {
  return `Session wrap · ${w.stats.wins}–${w.stats.losses} (${Math.round(w.stats.winRate * 100)}%)`;
}

export function wrapDetail(w: SessionWrap): string {
  return [`${w.matchCount} ${w.matchCount === 1 ? "match" : "matches"} this block`, w.bestDeckName ? `best: ${w.bestDeckName}` : null, w.stats.rankChange]
    .filter((p): p is string => !!p)
    .join(" · ");
}

// The dismissed wraps' keys; entries of any other kind are ignored.
export function readDismissedWraps(): string[] {
  const value = readJson(WRAP_DISMISSED_KEY);
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
}

// Dismisses a wrap, keeping the 30 newest keys.
export function dismissWrap(key: string): void {
  const list = readDismissedWraps().filter((k) => k !== key);
  writeJson(WRAP_DISMISSED_KEY, [...list, key].slice(-WRAP_DISMISSED_KEPT));
}
