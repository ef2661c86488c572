// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { json, startServer } from "../testing/localServer";
import { readPrefs } from "../prefs/prefs";
import { createAppStore, type AppStore } from "./index";
import { syncNativeSwitchesAtMount } from "./startupSync";
import { updateCheckSettings } from "./updatesSlice";
import type { AppState } from ".";

let shell: FakeShell | undefined;

beforeEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
  document.documentElement.removeAttribute("data-skin");
  document.documentElement.removeAttribute("data-reduce-motion");
});
afterEach(() => {
  shell?.remove();
  shell = undefined;
  updateCheckSettings.fallback = {};
  delete updateCheckSettings.signedTimeoutMs;
});

const stored = () => JSON.parse(localStorage.getItem("kst.prefs") ?? "null");
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("store creation", () => {
  it("starts from the stored preferences and applies their look", () => {
    localStorage.setItem("kst.prefs", JSON.stringify({ defaultPage: "brewlab", defaultMode: "bo3", theme: "light", skin: "garruk", reduceMotion: true, lastFormatId: "pioneer" }));
    localStorage.setItem("kst.metaUrl", "https://old.example/meta.json");
    localStorage.setItem("kst.dismissedUpdateVersion", "4.0.0");
    const store = createAppStore();
    const s = store.getState();
    expect([s.page, s.mode, s.dailyFormatId, s.dismissedUpdateVersion]).toEqual(["stats", "bo3", "pioneer", "4.0.0"]);
    const root = document.documentElement;
    expect([root.getAttribute("data-theme"), root.getAttribute("data-skin"), root.getAttribute("data-reduce-motion")]).toEqual(["light", "garruk", "1"]);
    expect(localStorage.getItem("kst.metaUrl")).toBeNull();
  });
});

describe("actions that change nothing", () => {
  it.each<[string, (s: AppState) => void]>([
    ["setPage with the current page", (s) => s.setPage(s.page)],
    ["setMode with the current mode", (s) => s.setMode(s.mode)],
    ["clearError without an error", (s) => s.clearError()],
    ["a preference setter with the stored value", (s) => s.setSoundEnabled(s.prefs.soundEnabled)],
    ["reloadPrefs with nothing changed", (s) => s.reloadPrefs()],
    ["clearRankUpMoment without one", (s) => s.clearRankUpMoment()],
  ])("%s keeps the state object", (_name, act) => {
    const store = createAppStore();
    const before = store.getState();
    let notified = 0;
    const off = store.subscribe(() => notified++);
    act(before);
    off();
    expect(store.getState()).toBe(before);
    expect(notified).toBe(0);
  });
});

describe("navigation", () => {
  it("empties the galaxy query when the galaxy is opened as a page", () => {
    const store = createAppStore();
    store.getState().openGlimmerfen("Sheoldred");
    expect(store.getState().glimmerfenQuery).toBe("Sheoldred");
    store.getState().setPage("daily");
    store.getState().setPage("glimmerfen");
    expect(store.getState().glimmerfenQuery).toBe("");
  });

  it.each([
    ["Standard", "standard", "standard"],
    [" std ", "standard", "standard"],
    ["EXPLORER", "pioneer", "pioneer"],
    ["historic", "historic", undefined],
  ])("openFormat(%j) opens %s", (id, canonical, stored) => {
    const store = createAppStore();
    store.getState().setShowFavoritesOnly(true);
    store.getState().openFormat(id);
    const s = store.getState();
    expect([s.page, s.selectedFormatId, s.dailyFormatId, s.showFavoritesOnly]).toEqual(["format", canonical, canonical, false]);
    expect(readPrefs().lastFormatId).toBe(stored);
  });
});

describe("preference setters", () => {
  it("keep a change another window stored after this store read the record", () => {
    const store = createAppStore();
    localStorage.setItem("kst.prefs", JSON.stringify({ ...store.getState().prefs, overlayOpacity: 0.7 }));
    store.getState().setDecklistView("list");
    expect(stored()).toMatchObject({ overlayOpacity: 0.7, decklistView: "list" });
    expect(store.getState().prefs.overlayOpacity).toBe(0.7);
  });

  const announcing: [string, (s: AppState) => void][] = [
    ["setOverlayOpacity", (s) => s.setOverlayOpacity(0.7)],
    ["setOverlayStartExpanded", (s) => s.setOverlayStartExpanded(true)],
    ["setOverlayClickThrough", (s) => s.setOverlayClickThrough(true)],
    ["setOverlayBarClock", (s) => s.setOverlayBarClock(false)],
    ["setOverlayBarRecord", (s) => s.setOverlayBarRecord(false)],
    ["setOverlayPostMatch", (s) => s.setOverlayPostMatch(false)],
    ["setOverlayDensity", (s) => s.setOverlayDensity("cozy")],
    ["setOverlayIdleDim", (s) => s.setOverlayIdleDim(false)],
    ["setOverlayWindowMode", (s) => s.setOverlayWindowMode("companion")],
    ["setLocalePref", (s) => s.setLocalePref("fr")],
    ["setTheme", (s) => s.setTheme("light")],
    ["setSkin", (s) => s.setSkin("kaito")],
  ];
  const quiet: [string, (s: AppState) => void][] = [
    ["setDefaultMode", (s) => s.setDefaultMode("bo3")],
    ["setNotifyArenaEve", (s) => s.setNotifyArenaEve(false)],
    ["setNotifyMatchEnd", (s) => s.setNotifyMatchEnd(false)],
    ["setOverlayEnabled", (s) => s.setOverlayEnabled(false)],
    ["setReduceMotion", (s) => s.setReduceMotion(true)],
    ["setFullscreenPref", (s) => s.setFullscreenPref(true)],
    ["markAutostartAsked", (s) => s.markAutostartAsked()],
  ];

  it.each(announcing)("%s tells the other windows", async (_name, act) => {
    shell = installFakeShell();
    act(createAppStore().getState());
    await settle();
    expect(shell.emits).toEqual([{ event: "prefs:overlay", payload: undefined }]);
  });

  it.each(quiet)("%s does not announce", async (_name, act) => {
    shell = installFakeShell();
    shell.answers.set("main_window_set_fullscreen", null);
    act(createAppStore().getState());
    await settle();
    expect(shell.emits).toEqual([]);
  });

  it.each<[string, (s: AppState) => void, string, Record<string, unknown> | undefined]>([
    ["setNotifyMatchEnd", (s) => s.setNotifyMatchEnd(false), "notify_set_match_end", { enabled: false }],
    ["setNotifyTopmost", (s) => s.setNotifyTopmost(false), "toast_set_enabled", { enabled: false }],
    ["setOverlayEnabled", (s) => s.setOverlayEnabled(false), "overlay_set_enabled", { enabled: false }],
    ["setPresenceEnabled", (s) => s.setPresenceEnabled(false), "presence_set_enabled", { enabled: false }],
    ["setOverlayPostMatch", (s) => s.setOverlayPostMatch(false), "overlay_set_post_match", { enabled: false }],
    ["setOverlayWindowMode", (s) => s.setOverlayWindowMode("companion"), "overlay_set_window_mode", { companion: true }],
    ["setFullscreenPref", (s) => s.setFullscreenPref(true), "main_window_set_fullscreen", { on: true }],
  ])("%s tells the native side", async (_name, act, cmd, args) => {
    shell = installFakeShell();
    shell.answers.set(cmd, null);
    act(createAppStore().getState());
    await settle();
    expect(shell.calls(cmd)).toEqual([args]);
  });

  it("stores the window mode as chosen and validates the locale", () => {
    const store = createAppStore();
    store.getState().setOverlayWindowMode("bogus" as "overlay");
    store.getState().setLocalePref("xx");
    expect(stored()).toMatchObject({ overlayWindowMode: "overlay", overlayWindowModeChosen: true, locale: "system" });
  });

  it("saves the overlay's stored geometry again with the new expanded flag", async () => {
    shell = installFakeShell();
    shell.answers.set("overlay_get_geometry", { x: 10, y: 20, width: 228, height: 300, expanded: false });
    shell.answers.set("overlay_save_geometry", null);
    createAppStore().getState().setOverlayStartExpanded(true);
    await vi.waitFor(() => expect(shell!.calls("overlay_save_geometry")).toHaveLength(1));
    expect(shell.calls("overlay_save_geometry")[0]).toEqual({ geometry: { x: 10, y: 20, width: 228, height: 300, expanded: true } });
  });

  it("reloadPrefs takes another window's change and applies its look", () => {
    const store = createAppStore();
    localStorage.setItem("kst.prefs", JSON.stringify({ reduceMotion: true, overlayDensity: "minimal" }));
    store.getState().reloadPrefs();
    expect(store.getState().prefs.overlayDensity).toBe("minimal");
    expect(document.documentElement.getAttribute("data-reduce-motion")).toBe("1");
  });
});

describe("favourites", () => {
  it("toggles and stores the list", () => {
    const store = createAppStore();
    store.getState().toggleFavorite("deck-1");
    store.getState().toggleFavorite("deck-2");
    store.getState().toggleFavorite("deck-1");
    expect(store.getState().favorites).toEqual(["deck-2"]);
    expect(JSON.parse(localStorage.getItem("kst.favorites")!)).toEqual(["deck-2"]);
    expect(store.getState().isFavorite("deck-2")).toBe(true);
  });
});

describe("updates", () => {
  it("dismissing with no update removes the stored version", () => {
    localStorage.setItem("kst.dismissedUpdateVersion", "3.9.0");
    const store = createAppStore();
    store.getState().dismissUpdate();
    expect(localStorage.getItem("kst.dismissedUpdateVersion")).toBeNull();
    expect(store.getState().dismissedUpdateVersion).toBeNull();
  });

  it("dismissing an update stores its version", () => {
    const store = createAppStore();
    store.setState({ updateAvailable: { version: "4.0.0", canAutoInstall: false, installMode: "browser" } });
    store.getState().dismissUpdate();
    expect(localStorage.getItem("kst.dismissedUpdateVersion")).toBe("4.0.0");
  });

  it("checks the site in a plain browser and offers only an https download", async () => {
    vi.spyOn(navigator, "userAgent", "get").mockReturnValue("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15");
    const primary = await startServer(json(404, {}));
    const mirror = await startServer(json(200, { version: "4.1.0", notes: "n", downloads: { linux: "http://insecure/x", windows: "https://s/x.exe" }, downloadUrl: "https://s/x.exe" }));
    try {
      updateCheckSettings.fallback = { sites: [primary.origin, mirror.origin], timeoutMs: 2000 };
      const store = createAppStore();
      const result = await store.getState().checkForUpdates();
      expect(result.status).toBe("update");
      expect(store.getState().updateAvailable).toEqual({ version: "4.1.0", notes: "n", canAutoInstall: false, installMode: "browser" });
    } finally {
      await primary.close();
      await mirror.close();
    }
  });

  it("asks the site when the shell's updater gives no answer", async () => {
    shell = installFakeShell();
    shell.pluginAnswers.set("updater.check", () => new Promise(() => {}));
    const site = await startServer(json(200, { version: "3.9.9" }));
    try {
      updateCheckSettings.fallback = { sites: [site.origin] };
      updateCheckSettings.signedTimeoutMs = 100;
      const store = createAppStore();
      expect(await store.getState().checkForUpdates()).toEqual({ status: "latest", remote: { version: "3.9.9" } });
      expect(store.getState().updateAvailable).toBeNull();
    } finally {
      await site.close();
    }
  });

  it("installs a signed update with progress, then restarts", async () => {
    shell = installFakeShell();
    shell.pluginAnswers.set("updater.check", { version: "4.0.0", currentVersion: "3.9.9", notes: "Better", date: null });
    const seen: (number | null)[] = [];
    shell.pluginAnswers.set("updater.download_and_install", () => {
      shell!.fire("mlg://update-progress", { event: "Started", contentLength: 200 });
      seen.push(store.getState().updateProgress);
      shell!.fire("mlg://update-progress", { event: "Progress", chunkLength: 100 });
      seen.push(store.getState().updateProgress);
      shell!.fire("mlg://update-progress", { event: "Bogus" });
      shell!.fire("mlg://update-progress", { event: "Finished" });
      seen.push(store.getState().updateProgress);
      return null;
    });
    shell.pluginAnswers.set("process.restart", null);
    const store: AppStore = createAppStore();
    expect(await store.getState().checkForUpdates()).toEqual({ status: "update", remote: { version: "4.0.0", notes: "Better" } });
    await store.getState().installUpdate();
    expect(seen).toEqual([0, 50, 100]);
    expect(shell.plugins.map((p) => `${p.plugin}.${p.op}`)).toEqual(["updater.check", "updater.download_and_install", "process.restart"]);
    expect(shell.listenerCount("mlg://update-progress")).toBe(0);
  });

  it("reports a failed install and can start again", async () => {
    shell = installFakeShell();
    shell.pluginAnswers.set("updater.check", { version: "4.0.0", currentVersion: "3.9.9" });
    shell.pluginAnswers.set("updater.download_and_install", new Error("signature mismatch"));
    const store = createAppStore();
    await store.getState().checkForUpdates();
    await store.getState().installUpdate();
    expect(store.getState()).toMatchObject({
      updating: false,
      updateProgress: null,
      error: "Update failed: signature mismatch. You can still download the installer from the website.",
    });
    await store.getState().installUpdate();
    expect(shell.plugins.filter((p) => p.op === "download_and_install")).toHaveLength(2);
  });

  it("does nothing while an install runs, and refuses a browser-only update", async () => {
    const store = createAppStore();
    store.setState({ updateAvailable: { version: "4.0.0", canAutoInstall: false, installMode: "browser" }, updating: true });
    await store.getState().installUpdate();
    expect(store.getState().error).toBeNull();
    store.setState({ updating: false });
    await store.getState().installUpdate();
    expect(store.getState().error).toBe(
      "Update failed: No in-app install path available for this update.. You can still download the installer from the website.",
    );
  });
});

describe("start-up synchronisation", () => {
  it.each<[string, unknown, boolean, boolean]>([
    ["adopts the tray's change", false, true, false],
    ["sends the stored value when both agree", true, true, true],
    ["sends the stored value when the question fails", new Error("no"), true, true],
  ])("%s", async (_name, nativeAnswer, storedOn, expected) => {
    localStorage.setItem("kst.prefs", JSON.stringify({ overlayEnabled: storedOn, fullscreen: true, overlayWindowMode: "companion" }));
    shell = installFakeShell();
    shell.answers.set("overlay_is_enabled", nativeAnswer);
    for (const cmd of ["overlay_set_enabled", "main_window_set_fullscreen", "overlay_set_window_mode"]) shell.answers.set(cmd, null);
    const store = createAppStore();
    await syncNativeSwitchesAtMount(store);
    await settle();
    expect(store.getState().prefs.overlayEnabled).toBe(expected);
    expect(shell.calls("overlay_set_enabled")).toEqual([{ enabled: expected }]);
    expect(shell.calls("main_window_set_fullscreen")).toEqual([{ on: true }]);
    expect(shell.calls("overlay_set_window_mode")).toEqual([{ companion: true }]);
  });
});
