import { addDays, daysBetween, localDateOf } from "../meta/calendar";
import { ownRecord, readJson, writeJson } from "./storage";

export const RETENTION_KEY = "kst.retention.v1";
export const MAX_OPEN_DAYS = 120;

export interface RetentionState {
  openDays: string[];
  firstOpenMs: number | null;
  lastOpenMs: number | null;
}

export interface RetentionSnapshot {
  openDayCount: number;
  day2: boolean;
  day7: boolean;
  daysSinceFirst: number | null;
}

const finiteOrNull = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);

// The stored counters: non-text days dropped, non-number times null; unreadable gives the empty record.
export function normaliseRetention(stored: unknown): RetentionState {
  const r = ownRecord(stored);
  const days = Array.isArray(r.openDays) ? r.openDays.filter((d): d is string => typeof d === "string") : [];
  return { openDays: days, firstOpenMs: finiteOrNull(r.firstOpenMs), lastOpenMs: finiteOrNull(r.lastOpenMs) };
}

export function readRetentionState(): RetentionState {
  return normaliseRetention(readJson(RETENTION_KEY));
}

// The counters after one more start at `now` (today's date added once, the first start kept, at most
// the latest 120 days).
export function withAppOpen(state: RetentionState, now: number): RetentionState {
  const today = localDateOf(now);
  const days = state.openDays.includes(today) ? [...state.openDays] : [...state.openDays, today];
  return {
    openDays: days.slice(-MAX_OPEN_DAYS),
    firstOpenMs: state.firstOpenMs ?? now,
    lastOpenMs: now,
  };
}

// Counts this start of the app, stores the counters and answers them.
export function recordAppOpen(now: number = Date.now()): RetentionState {
  const next = withAppOpen(readRetentionState(), now);
  writeJson(RETENTION_KEY, next);
  return next;
}

// How often and how long the app has been used, for the Settings page.
export function retentionSnapshot(state: RetentionState, now: number = Date.now()): RetentionSnapshot {
  if (state.firstOpenMs === null) return { openDayCount: 0, day2: false, day7: false, daysSinceFirst: null };
  const n = state.openDays.length;
  const firstDay = localDateOf(state.firstOpenMs);
  const daysSinceFirst = Math.max(0, daysBetween(firstDay, localDateOf(now)) ?? 0);
  const day2 = n >= 2 && daysSinceFirst >= 1;
  const day7 = n >= 2 && (state.openDays.includes(addDays(firstDay, 7) ?? "") || (daysSinceFirst >= 7 && n >= 3));
  return { openDayCount: n, day2, day7, daysSinceFirst };
}
