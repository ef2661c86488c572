import type { ServiceStatus } from "../site/serviceStatus";
import type { RankUpMoment } from "../tracker/rankUp";
import type { UpdateInfo } from "../update/updateCheck";

// Which banners show, and how, as plain functions of the state they read.

export type StatusBanner = {
  tone: "warn" | "gold";
  titleKey: "banners.trackingDown" | "banners.trackingDegraded";
  headline: string;
  detail: string;
};

export function statusBanner(status: ServiceStatus | null | undefined): StatusBanner | null {
  if (!status || (status.state !== "down" && status.state !== "degraded")) return null;
  const down = status.state === "down";
  return {
    tone: down ? "warn" : "gold",
    titleKey: down ? "banners.trackingDown" : "banners.trackingDegraded",
    headline: status.headline,
    detail: status.detail,
  };
}

export function rankUpBanner(moment: RankUpMoment | null | undefined): { text: string } | null {
  if (!moment) return null;
  return { text: ` — ${moment.from} → ${moment.to}. Keep the climb going.` };
}

// The what's-new banner: shown for a stored last-seen version other than this one. A missing key is
// a first install, which sees no notes; the caller then stores this version.
export type WhatsNew = { show: false; storeVersion: boolean } | { show: true; text: string };

export function whatsNewBanner(lastSeen: string | null, version: string, notes: readonly string[]): WhatsNew {
  if (lastSeen === null) return { show: false, storeVersion: true };
  if (lastSeen === version || notes.length === 0) return { show: false, storeVersion: false };
  return { show: true, text: ` — ${notes.join(" · ")}.` };
}

export const cachedFeedBanner = (feedStatus: string | null | undefined): boolean => feedStatus === "cached";

export type UpdateBanner =
  | { kind: "installing"; text: string }
  | { kind: "in-app" }
  | { kind: "download"; url: string }
  | { kind: "settings" };

// The update banner's form, or null when there is no update or the user dismissed this version.
export function updateBanner(
  update: UpdateInfo | null | undefined,
  dismissedVersion: string | null,
  updating: boolean,
  progress: number | null,
): UpdateBanner | null {
  if (!update || update.version === dismissedVersion) return null;
  if (update.canAutoInstall) {
    if (!updating) return { kind: "in-app" };
    const shown = typeof progress === "number" && progress >= 0 ? `Updating… ${progress}%` : "Updating…";
    return { kind: "installing", text: `${shown} The app restarts itself when done.` };
  }
  if (update.downloadUrl) return { kind: "download", url: update.downloadUrl };
  return { kind: "settings" };
}

// The sidebar badge of the sets page: days until the next set reaches the game, shown for 0..14.
export type SetsBadge = { text: string; tooltipKey: "chrome.dropToday" | "chrome.dropInDays" | "chrome.dropInDaysPlural"; n: number };

export function setsBadge(days: number | null | undefined): SetsBadge | null {
  if (typeof days !== "number" || !Number.isInteger(days) || days < 0 || days > 14) return null;
  if (days === 0) return { text: "", tooltipKey: "chrome.dropToday", n: 0 };
  return { text: `${days}d`, tooltipKey: days === 1 ? "chrome.dropInDays" : "chrome.dropInDaysPlural", n: days };
}
