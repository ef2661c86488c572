// The Set Radar's view of the sets bundle: which sets are coming and which are live, in what order,
// their labels, spoiler meters, rotation flags and trailers. All pure; the clock is passed in.
import { SITE_PRIMARY } from "../../site/sites";
import { VIDEO_EMBED_HOST, VIDEO_HOST } from "../../generated/buildSettings";
import type { FormatsBlock, FutureSet, SetEntry, SetsBundle, Trailer } from "../../meta/setsReader";
import { daysUntil, formatSetDate } from "../../sets/setDates";

export const isComing = (set: Pick<SetEntry, "status">): boolean => set.status === "spoiling" || set.status === "announced";
export const isLive = (set: Pick<SetEntry, "status">): boolean => set.status === "live_on_arena" || set.status === "released";

// On its drop day: reaching the game yesterday, today or tomorrow.
export function isDropDay(set: Pick<SetEntry, "dates">, nowMs: number): boolean {
  const days = daysUntil(set.dates.arena, nowMs);
  return days !== undefined && days >= -1 && days <= 1;
}

// The date a set is ordered by: the game's, else the paper one, else none (the empty text).
const orderDate = (set: SetEntry) => set.dates.arena ?? set.dates.tabletop ?? "";

function dropDayFirst(sets: SetEntry[], nowMs: number, direction: 1 | -1): SetEntry[] {
  return sets
    .map((set) => ({ set, drop: isDropDay(set, nowMs), date: orderDate(set) }))
    .sort((a, b) => Number(b.drop) - Number(a.drop) || (a.date < b.date ? -direction : a.date > b.date ? direction : 0))
    .map((entry) => entry.set);
}

// "Coming to Arena": spoiling and announced sets, drop-day sets first, then soonest first.
export function comingSets(bundle: SetsBundle, nowMs: number): SetEntry[] {
  return dropDayFirst(bundle.sets.filter(isComing), nowMs, 1);
}

// "Live on Arena": live and released sets, drop-day sets first, then newest first.
export function liveSets(bundle: SetsBundle, nowMs: number): SetEntry[] {
  return dropDayFirst(bundle.sets.filter(isLive), nowMs, -1);
}

const STATUS_LABELS: Record<string, string> = {
  spoiling: "Spoilers live",
  announced: "Announced",
  live_on_arena: "On Arena",
  released: "Released",
};

export function statusLabel(status: string): string {
  return Object.hasOwn(STATUS_LABELS, status) ? STATUS_LABELS[status] : status;
}

// The status badge's classes; a status outside the feed's words gets none of its own.
export function statusClass(status: string): string {
  const known = /^[a-z_]+$/.test(status) ? ` set-status-${status}` : "";
  return `set-status${known}`;
}

const safeCount = (n: number) => (Number.isFinite(n) && n > 0 ? Math.floor(n) : 0);

// How full the spoiler bar is, 0 to 100: the spoiled share of the expected cards, or full when none
// are expected yet and some are spoiled.
export function spoilerPercent(spoiled: number, expected: number): number {
  const have = safeCount(spoiled);
  const want = safeCount(expected);
  if (want > 0) return Math.min(100, Math.round((have / want) * 100));
  return have > 0 ? 100 : 0;
}

// Trailers the program knows for sets whose feed entry has none, by code and by name.
const TRAILERS_BY_CODE: Record<string, Trailer> = {
  mdd: { youtubeId: "srkVFoW4t08", title: "Marvel: Darkhold Destiny Official Announcement" },
  trk: { youtubeId: "t2gYfON_-Ng", title: "Magic: The Gathering x Star Trek Official Teaser" },
  fra: { youtubeId: "oF8ouCqIAiY", title: "I Alone | Reality Fracture Official Trailer" },
};
const TRAILERS_BY_NAME: Record<string, Trailer> = {
  "nauctis: the sunken realm": { youtubeId: "jPaHUxive30", title: "Nauctis: Sunken Realm Announce Trailer" },
  "kamigawa: titanbreach": { youtubeId: "cC6ebvZg-_Q", title: "Kamigawa: Titanbreach Announce Trailer" },
  zhalfir: { youtubeId: "ZaUhdKIc-yQ", title: "Zhalfir Announce Trailer" },
};

const nameKey = (name: string) => name.trim().toLowerCase().replace(/\s+/g, " ");

// The trailer of a set: the feed's (titled "Official announce trailer" when it has no title), else the
// one known by code, else by name.
export function resolveTrailer(code: string, name: string, feed: Trailer | undefined): Trailer | undefined {
  if (feed?.youtubeId) return { youtubeId: feed.youtubeId, title: feed.title || "Official announce trailer" };
  const byCode = code.toLowerCase();
  if (Object.hasOwn(TRAILERS_BY_CODE, byCode)) return TRAILERS_BY_CODE[byCode];
  const byName = nameKey(name);
  return Object.hasOwn(TRAILERS_BY_NAME, byName) ? TRAILERS_BY_NAME[byName] : undefined;
}

const VIDEO_ID = /^[A-Za-z0-9_-]{11}$/;

// What the trailer frame loads: the video host's privacy-mode embed when the page is served over
// http(s) or the id is no plain video id, else the product site's embed page (the video host refuses
// to play inside a page of the program's own scheme).
export function trailerEmbedUrl(id: string, pageProtocol: string): string {
  const video = id.trim();
  if (pageProtocol === "http:" || pageProtocol === "https:" || !VIDEO_ID.test(video)) {
    return `https://${VIDEO_EMBED_HOST}/embed/${encodeURIComponent(video)}?rel=0&autoplay=1`;
  }
  return `${SITE_PRIMARY}/yt-embed.html?v=${encodeURIComponent(video)}`;
}

// The video's page on the video host, opened in the browser.
export function trailerWatchUrl(id: string): string {
  return `https://${VIDEO_HOST}/watch?v=${encodeURIComponent(id.trim())}`;
}

export interface RotationFlag {
  label: string;
  tooltip: string;
}

// The flag of a live set leaving Standard within 45 days, by the exit date of its Standard entry.
export function rotationFlag(code: string, formats: FormatsBlock | undefined, nowMs: number, locale?: string): RotationFlag | undefined {
  const entry = formats?.standard?.sets.find((s) => s.code === code);
  if (!entry) return undefined;
  const days = daysUntil(entry.exitDate, nowMs);
  if (days === undefined || days < 0 || days > 45) return undefined;
  const label = days === 0 ? "Rotates today" : days === 1 ? "Rotates tomorrow" : `Rotates ${days}d`;
  const when = entry.exitDate ? formatSetDate(entry.exitDate, locale) : entry.exitRough;
  return { label, tooltip: when ? `Leaves Standard ${when}` : "Leaving Standard soon" };
}

const UNIVERSES_BEYOND = "universes-beyond";

// The glyph of a future set: "UB" for a Universes Beyond set named so, else its first letter.
export function futureGlyph(future: Pick<FutureSet, "kind" | "name">): string {
  if (future.kind === UNIVERSES_BEYOND && /^universes beyond/i.test(future.name.trim())) return "UB";
  return Array.from(future.name.trim())[0]?.toUpperCase() ?? "?";
}

export function futureKindLabel(kind: string): string {
  return kind === UNIVERSES_BEYOND ? "Universes Beyond" : "Magic worlds";
}
