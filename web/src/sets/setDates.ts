// Dates of the sets feed as the user's calendar reads them. A feed date ("2026-10-11") is a day of the
// user's own calendar: it is parsed by its parts into a local date (never through `new Date(text)`,
// which reads it as UTC midnight and lands on the day before west of Greenwich), and days are counted
// between local noons, so a daylight-saving change (a 23- or 25-hour day) never moves a count.
import { dateFormat } from "../shared/dateFormat";

const DATE_PARTS = /^(\d{4})-(\d{2})-(\d{2})$/;
const HOUR_MS = 3_600_000;

// The local noon of a calendar date text, or undefined unless it is four, two and two digits naming a
// real day ("2026-02-30" is none).
export function localNoon(date: unknown): Date | undefined {
  if (typeof date !== "string") return undefined;
  const m = DATE_PARTS.exec(date);
  if (!m) return undefined;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const noon = new Date(y, mo - 1, d, 12);
  // Years before 100 are read by the Date constructor as 1900 + year.
  if (y < 100) noon.setFullYear(y);
  if (noon.getFullYear() !== y || noon.getMonth() !== mo - 1 || noon.getDate() !== d) return undefined;
  return noon;
}

// Whole days from today to the date, counted from today's local noon to the date's local noon and
// rounded (negative for a past date); undefined for a missing or impossible date.
export function daysUntil(date: string | null | undefined, nowMs: number): number | undefined {
  const target = localNoon(date);
  if (!target) return undefined;
  const now = new Date(nowMs);
  const todayNoon = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 12);
  return Math.round((target.getTime() - todayNoon.getTime()) / (24 * HOUR_MS));
}

// A date as the user's locale writes it (short month, numeric day, year); "TBA" for no date, the text
// itself when it is no readable date.
export function formatSetDate(date: string | null | undefined, locale?: string): string {
  if (date === null || date === undefined || date === "") return "TBA";
  const noon = localNoon(date);
  if (!noon) return date;
  try {
    return dateFormat(locale, { month: "short", day: "numeric", year: "numeric" }).format(noon);
  } catch {
    return date;
  }
}

// How far a date lies from today: "TBA", "<n>d ago", "Today", "Tomorrow" or "<n>d".
export function relativeDay(date: string | null | undefined, nowMs: number): string {
  const days = daysUntil(date, nowMs);
  if (days === undefined) return "TBA";
  if (days < 0) return `${-days}d ago`;
  if (days === 0) return "Today";
  if (days === 1) return "Tomorrow";
  return `${days}d`;
}

