// Tournament entries of the meta bundle: which tracked format an entry names, which entries are
// ladder summaries rather than events, and the recent, trustworthy list the Events page shows.
import type { TrackedFormatId, Tournament } from "./bundleTypes";
import { dayNumber, daysBetween, leadingDate, localDateOf } from "./calendar";

function trackedFromWord(word: string): TrackedFormatId | null {
  if (word === "standard" || word === "std") return "standard";
  if (word === "pioneer" || word === "explorer") return "pioneer";
  return null;
}

// The tracked format a source's format text names: trimmed and lower-cased, runs of blanks and hyphens
// turned into "_", "standard" and "std" give Standard, "pioneer" and "explorer" Pioneer; otherwise the
// lower-cased text is tried as it is; null when neither names one.
export function tournamentFormatId(format: unknown): TrackedFormatId | null {
  if (typeof format !== "string") return null;
  const lower = format.trim().toLowerCase();
  return trackedFromWord(lower.replace(/[\s-]+/g, "_")) ?? trackedFromWord(format.toLowerCase());
}

// A ladder summary of the ladder-statistics source: not an event, never listed.
export function isLadderSummary(t: Pick<Tournament, "id" | "source">): boolean {
  return t.source.trim().toLowerCase() === "untapped" && t.id.trim().toLowerCase().endsWith("-meta");
}

export const RECENT_AHEAD_DAYS = 7;
export const RECENT_BACK_DAYS = 120;

// Whole days from the event's date to today on the user's own calendar (negative for a future date),
// or undefined when the entry has no readable date. A date followed by a time of day counts by its day.
// An event held yesterday reads "yesterday" from local midnight on, wherever the user is: counting UTC
// days would call it "today" all evening in the Americas and shift the window's ends by a day in Asia.
export function eventAgeDays(date: unknown, nowMs: number): number | undefined {
  const day = leadingDate(date);
  return day === undefined ? undefined : daysBetween(day, localDateOf(nowMs));
}

// At most a week ahead and at most 120 days old.
export function isRecentEvent(date: unknown, nowMs: number): boolean {
  const age = eventAgeDays(date, nowMs);
  return age !== undefined && age >= -RECENT_AHEAD_DAYS && age <= RECENT_BACK_DAYS;
}

export type FormatFilter = "all" | TrackedFormatId;
export type PlatformFilter = "all" | "mtga" | "mtgo" | "paper";

export interface TournamentFilter {
  format?: FormatFilter;
  platform?: PlatformFilter;
  nowMs: number;
  // The allowed-link test of result pages; entries whose link fails it are not listed.
  isAllowedLink: (url: string) => boolean;
}

// The tournaments the Events page lists: a link that passes the test, a recent date, no ladder
// summaries, the format and platform filters; newest first (stable for equal dates).
export function recentTournaments(tournaments: readonly Tournament[], filter: TournamentFilter): Tournament[] {
  const format = filter.format ?? "all";
  const platform = filter.platform ?? "all";
  const today = dayNumber(localDateOf(filter.nowMs));
  if (today === undefined) return [];
  const kept: { t: Tournament; day: number; at: number }[] = [];
  tournaments.forEach((t, at) => {
    if (format !== "all" && t.formatId !== format) return;
    if (platform !== "all" && t.platform !== platform) return;
    if (isLadderSummary(t)) return;
    const day = dayNumber(t.date.slice(0, 10));
    if (day === undefined) return;
    const age = today - day;
    if (age < -RECENT_AHEAD_DAYS || age > RECENT_BACK_DAYS) return;
    if (!filter.isAllowedLink(t.url)) return;
    kept.push({ t, day, at });
  });
  kept.sort((a, b) => b.day - a.day || a.at - b.at);
  return kept.map((k) => k.t);
}
