// Calendar dates ("2026-10-11") as the feed writes them. The arithmetic between two dates runs on UTC
// day numbers, so a count never moves with the machine's time zone or a daylight-saving change; which
// day "today" is belongs to the caller (`utcDateOf` or the user's own `localDateOf`).

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
export const DAY_MS = 86_400_000;

// The UTC day number (days since 1970-01-01) of a real calendar date text, or undefined.
export function dayNumber(date: string): number | undefined {
  const m = ISO_DATE.exec(date);
  if (!m) return undefined;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const ms = Date.UTC(y, mo - 1, d);
  const back = new Date(ms);
  if (back.getUTCFullYear() !== y || back.getUTCMonth() !== mo - 1 || back.getUTCDate() !== d) return undefined;
  return Math.round(ms / DAY_MS);
}

// Whether the text is a real calendar date in "YYYY-MM-DD" form.
export function isCalendarDate(date: unknown): date is string {
  return typeof date === "string" && dayNumber(date) !== undefined;
}

// The calendar date of a UTC day number.
export function dateOfDay(day: number): string {
  const d = new Date(day * DAY_MS);
  const y = String(d.getUTCFullYear()).padStart(4, "0");
  const m = String(d.getUTCMonth() + 1).padStart(2, "0");
  const dd = String(d.getUTCDate()).padStart(2, "0");
  return `${y}-${m}-${dd}`;
}

// The date `days` calendar days after (negative: before) the given one; undefined for a bad date.
export function addDays(date: string, days: number): string | undefined {
  const day = dayNumber(date);
  return day === undefined ? undefined : dateOfDay(day + days);
}

// The UTC calendar date of a time in Unix milliseconds.
export function utcDateOf(ms: number): string {
  return dateOfDay(Math.floor(ms / DAY_MS));
}

// The user's own calendar date of a time in Unix milliseconds: the day the machine's clock shows.
export function localDateOf(ms: number): string {
  const d = new Date(ms);
  const y = String(d.getFullYear()).padStart(4, "0");
  const m = String(d.getMonth() + 1).padStart(2, "0");
  const day = String(d.getDate()).padStart(2, "0");
  return `${y}-${m}-${day}`;
}

// Whole days from `from` to `to` (negative when `to` is earlier); undefined when either is no date.
export function daysBetween(from: string, to: string): number | undefined {
  const a = dayNumber(from);
  const b = dayNumber(to);
  return a === undefined || b === undefined ? undefined : b - a;
}

// The first ten characters of a text when they form a calendar date ("2026-10-11T08:00" → "2026-10-11").
export function leadingDate(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  const head = value.slice(0, 10);
  return isCalendarDate(head) ? head : undefined;
}
