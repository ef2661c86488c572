// Local calendar facts of time stamps: seasons (local months), relative times and date texts. A stamp
// outside the date range shows as "—" rather than throwing.
import { DAY_MS } from "../meta/calendar";
import { dateFormat } from "../shared/dateFormat";

const HOUR_MS = 3_600_000;
const MINUTE_MS = 60_000;

function validDate(ms: number): Date | null {
  if (typeof ms !== "number" || !Number.isFinite(ms)) return null;
  const d = new Date(ms);
  return Number.isNaN(d.getTime()) ? null : d;
}

// The season key of a time stamp: its local year and month as "YYYY-MM"; "" for a stamp no date holds.
export function seasonKey(ms: number): string {
  const d = validDate(ms);
  if (!d) return "";
  const year = d.getFullYear();
  const y = year < 0 ? `-${String(-year).padStart(4, "0")}` : String(year).padStart(4, "0");
  return `${y}-${String(d.getMonth() + 1).padStart(2, "0")}`;
}

// A season-key reader for one pass over a list: stamps of the month it last saw are answered without
// a calendar computation, which a long history sorted by time makes the common case.
export function seasonKeyReader(): (ms: number) => string {
  let start = 1;
  let end = 0;
  let key = "";
  return (ms: number) => {
    if (ms >= start && ms < end) return key;
    const d = validDate(ms);
    if (!d) return "";
    key = seasonKey(ms);
    d.setDate(1);
    d.setHours(0, 0, 0, 0);
    start = d.getTime();
    d.setMonth(d.getMonth() + 1);
    end = d.getTime();
    if (Number.isNaN(start) || Number.isNaN(end)) end = start = 0;
    return key;
  };
}

// The season key of now.
export function currentSeasonKey(now = Date.now()): string {
  return seasonKey(now);
}

// "This season" for the current key, else the short month and year in the user's locale ("Jul 2026").
export function seasonLabel(key: string, now = Date.now()): string {
  if (key === currentSeasonKey(now)) return "This season";
  const match = /^(-?\d{4,})-(\d{2})$/.exec(key);
  if (!match) return key === "" ? "—" : key;
  try {
    const d = new Date(Number(match[1]), Number(match[2]) - 1, 1);
    return dateFormat(undefined, { month: "short", year: "numeric" }).format(d);
  } catch {
    return key;
  }
}

// The local date of a stamp, or "—".
export function localDate(ms: number): string {
  const d = validDate(ms);
  if (!d) return "—";
  try {
    return dateFormat(undefined).format(d);
  } catch {
    return "—";
  }
}

const DATE_TIME: Intl.DateTimeFormatOptions = { dateStyle: "medium", timeStyle: "short" };

// The local date and time of a stamp, or "—".
export function localDateTime(ms: number): string {
  const d = validDate(ms);
  if (!d) return "—";
  try {
    return dateFormat(undefined, DATE_TIME).format(d);
  } catch {
    return "—";
  }
}

// The words of a relative time: the pages in English use these; a translated text passes its own.
export interface AgoWords {
  justNow: string;
  minutes(n: number): string;
  hours(n: number): string;
  days(n: number): string;
}

const ENGLISH_AGO: AgoWords = {
  justNow: "just now",
  minutes: (n) => `${n}m ago`,
  hours: (n) => `${n}h ago`,
  days: (n) => `${n}d ago`,
};

// "just now", "{n}m ago", "{n}h ago", "{n}d ago" (under 30 days), else the local date.
export function relativeTime(ms: number, now = Date.now(), words: AgoWords = ENGLISH_AGO): string {
  if (!validDate(ms)) return "—";
  const diff = now - ms;
  if (diff < MINUTE_MS) return words.justNow;
  if (diff < HOUR_MS) return words.minutes(Math.floor(diff / MINUTE_MS));
  if (diff < DAY_MS) return words.hours(Math.floor(diff / HOUR_MS));
  if (diff < 30 * DAY_MS) return words.days(Math.floor(diff / DAY_MS));
  return localDate(ms);
}

// The local midnight that began the day of `now`.
export function localMidnight(now = Date.now()): number {
  const d = new Date(now);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}
