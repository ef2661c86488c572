import { describe, expect, it } from "vitest";
import { cachedFeedBanner, rankUpBanner, setsBadge, statusBanner, updateBanner, whatsNewBanner } from "./banners";
import type { UpdateInfo } from "../update/updateCheck";

const signed: UpdateInfo = { version: "4.0.0", canAutoInstall: true, installMode: "signed" };
const browser: UpdateInfo = { version: "4.0.0", canAutoInstall: false, installMode: "browser", downloadUrl: "https://m.app/x" };

describe("banner conditions", () => {
  it.each([
    ["down shows as a warning", "down", { tone: "warn", titleKey: "banners.trackingDown" }],
    ["degraded shows in gold", "degraded", { tone: "gold", titleKey: "banners.trackingDegraded" }],
    ["operational shows nothing", "operational", null],
  ] as const)("service status: %s", (_name, state, expected) => {
    const banner = statusBanner({ state, headline: "h", detail: "", updated: null });
    if (expected === null) expect(banner).toBeNull();
    else expect(banner).toMatchObject(expected);
  });

  it("shows no service banner without a status", () => {
    expect(statusBanner(null)).toBeNull();
  });

  it("writes the rank-up line", () => {
    expect(rankUpBanner({ from: "Gold 1", to: "Platinum 4", fromScore: 1, toScore: 2 })?.text).toBe(
      " — Gold 1 → Platinum 4. Keep the climb going.",
    );
    expect(rankUpBanner(null)).toBeNull();
  });

  it.each([
    ["first install: no banner, the version is stored", null, ["a"], { show: false, storeVersion: true }],
    ["same version: no banner", "3.9.9", ["a"], { show: false, storeVersion: false }],
    ["after an update: the notes", "3.9.8", ["a", "b"], { show: true, text: " — a · b." }],
    ["no notes: no banner", "3.9.8", [], { show: false, storeVersion: false }],
  ])("what's new: %s", (_name, lastSeen, notes, expected) => {
    expect(whatsNewBanner(lastSeen, "3.9.9", notes)).toEqual(expected);
  });

  it.each([
    ["cached", true],
    ["live", false],
    [null, false],
  ])("cached feed for %s: %s", (status, shown) => {
    expect(cachedFeedBanner(status)).toBe(shown);
  });

  it.each([
    ["no update", null, null, false, null, null],
    ["a dismissed version", signed, "4.0.0", false, null, null],
    ["a newer version than the dismissed one", signed, "3.9.10", false, null, { kind: "in-app" }],
    ["installing with progress", signed, null, true, 42, { kind: "installing", text: "Updating… 42% The app restarts itself when done." }],
    ["installing without a size", signed, null, true, -1, { kind: "installing", text: "Updating… The app restarts itself when done." }],
    ["a browser download", browser, null, false, null, { kind: "download", url: "https://m.app/x" }],
    ["no address", { ...browser, downloadUrl: undefined }, null, false, null, { kind: "settings" }],
  ] as const)("update: %s", (_name, update, dismissed, updating, progress, expected) => {
    expect(updateBanner(update as UpdateInfo | null, dismissed, updating, progress)).toEqual(expected);
  });

  it.each([
    [0, { text: "", tooltipKey: "chrome.dropToday", n: 0 }],
    [1, { text: "1d", tooltipKey: "chrome.dropInDays", n: 1 }],
    [14, { text: "14d", tooltipKey: "chrome.dropInDaysPlural", n: 14 }],
    [15, null],
    [-1, null],
    [2.5, null],
    [null, null],
  ])("sets badge for %s days", (days, expected) => {
    expect(setsBadge(days)).toEqual(expected);
  });
});
