// The season recap: once a month has closed, the Climb page offers its climb card, and the main window
// announces it once with an alert. Both lists of seasons only grow: a dismissed season is never offered
// again, a notified one never alerted again.
import { readJson, writeJson } from "../../prefs/storage";
import { scoreLabel } from "../../tracker/rank";
import { seasonLabel } from "../../tracker/time";
import { recapSeason, seasonSummaries, type SeasonSummary } from "./climbModel";

export const RECAP_DISMISSED_KEY = "kst.seasonRecap.dismissed";
export const RECAP_NOTIFIED_KEY = "kst.seasonRecap.notified";

// The season keys of a list; entries that are not texts are ignored, anything unreadable is empty.
export function readSeasonList(key: string): string[] {
  const value = readJson(key);
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
}

// Adds a season to a list and rewrites it whole; answers whether it was stored.
export function addSeason(key: string, season: string): boolean {
  const list = readSeasonList(key);
  if (list.includes(season)) return true;
  return writeJson(key, [...list, season]);
}

// "{w}–{l} across {n} games · peak {rank}": the season's figures, as the banner on Climb shows them.
export function recapFigures(s: SeasonSummary): string {
  const peak = s.peakScore !== null ? ` · peak ${scoreLabel(s.peakScore)}` : "";
  return `${s.wins}–${s.losses} across ${s.games} games${peak}.`;
}

// The alert's body: the figures and where to share them (the alert shows over any page, or the game).
export function recapBody(s: SeasonSummary): string {
  return `${recapFigures(s)} Open Climb to share your story.`;
}

export const recapTitle = (s: SeasonSummary, now: number) => `Marrowlight · ${seasonLabel(s.seasonKey, now)} climb`;

export interface RecapAlertDeps {
  show(title: string, body: string): unknown;
  now(): number;
}

// Alerts the recap season of a history once: the season is marked first, so a window that loads twice,
// or a restart while the alert shows, never alerts it again; a mark that cannot be stored means no alert
// (it would come back at every start).
export function alertSeasonRecap(summaries: readonly SeasonSummary[], deps: RecapAlertDeps): string | null {
  const now = deps.now();
  const season = recapSeason(summaries, new Set(readSeasonList(RECAP_DISMISSED_KEY)), now);
  if (!season || readSeasonList(RECAP_NOTIFIED_KEY).includes(season.seasonKey)) return null;
  if (!addSeason(RECAP_NOTIFIED_KEY, season.seasonKey)) return null;
  try {
    void Promise.resolve(deps.show(recapTitle(season, now), recapBody(season))).catch(() => {});
  } catch {
    // The season stays notified whether or not the alert worked.
  }
  return season.seasonKey;
}
