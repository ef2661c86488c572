// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { normalisePrefs, readPrefs, updateStoredPrefs, PREFS_KEY } from "./prefs";
import { readFavorites } from "./favorites";
import { clampOpacity } from "../shared/prefRules";

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

describe("preference rules on read", () => {
  it.each([
    ["opacity 0.3 is raised to the floor", { overlayOpacity: 0.3 }, "overlayOpacity", 0.55],
    ["opacity 1.234 is capped", { overlayOpacity: 1.234 }, "overlayOpacity", 1],
    ["opacity as text is read as a number", { overlayOpacity: "0.876" }, "overlayOpacity", 0.88],
    ["opacity null counts as 0", { overlayOpacity: null }, "overlayOpacity", 0.55],
    ["opacity absent is the default", {}, "overlayOpacity", 0.92],
    ["opacity text that is no number is the default", { overlayOpacity: "abc" }, "overlayOpacity", 0.92],
    ["opacity 0.934 rounds to 0.93", { overlayOpacity: 0.934 }, "overlayOpacity", 0.93],
    ["brewlab launch page opens stats", { defaultPage: "brewlab" }, "defaultPage", "stats"],
    ["settings is no launch page", { defaultPage: "settings" }, "defaultPage", "daily"],
    ["a launch page stays", { defaultPage: "meta" }, "defaultPage", "meta"],
    ["bo3 stays", { defaultMode: "bo3" }, "defaultMode", "bo3"],
    ["an unknown mode is bo1", { defaultMode: "BO3" }, "defaultMode", "bo1"],
    ["on-by-default booleans: only false turns off", { notifyMatchEnd: "false" }, "notifyMatchEnd", true],
    ["on-by-default booleans: false", { overlayEnabled: false }, "overlayEnabled", false],
    ["off-by-default booleans: only true turns on", { healthPing: "true" }, "healthPing", false],
    ["off-by-default booleans: 1 is not true", { fullscreen: 1 }, "fullscreen", false],
    ["off-by-default booleans: true", { fullscreen: true }, "fullscreen", true],
    ["density minimal stays", { overlayDensity: "minimal" }, "overlayDensity", "minimal"],
    ["unknown density is compact", { overlayDensity: "dense" }, "overlayDensity", "compact"],
    ["companion mode stays", { overlayWindowMode: "companion" }, "overlayWindowMode", "companion"],
    ["unknown mode is overlay", { overlayWindowMode: "window" }, "overlayWindowMode", "overlay"],
    ["a supported locale stays", { locale: "de" }, "locale", "de"],
    ["an unsupported locale is system", { locale: "nl" }, "locale", "system"],
    ["light theme stays", { theme: "light" }, "theme", "light"],
    ["unknown theme is dark", { theme: "sepia" }, "theme", "dark"],
    ["known skin stays", { skin: "jace" }, "skin", "jace"],
    ["unknown skin is classic", { skin: "nissa" }, "skin", "classic"],
    ["decklist list stays", { decklistView: "list" }, "decklistView", "list"],
    ["unknown cue set is soft", { soundCueSet: "loud" }, "soundCueSet", "soft"],
    ["pioneer format stays", { lastFormatId: "pioneer" }, "lastFormatId", "pioneer"],
    ["an unknown format is left out", { lastFormatId: "modern" }, "lastFormatId", undefined],
  ])("%s", (_name, stored, key, expected) => {
    expect(normalisePrefs(stored)[key as keyof ReturnType<typeof normalisePrefs>]).toEqual(expected);
  });

  it.each([
    ["invalid JSON", "{not json"],
    ["an array", "[1,2,3]"],
    ["null", "null"],
    ["a text", '"prefs"'],
    ["a number", "42"],
  ])("%s reads as all defaults", (_name, text) => {
    localStorage.setItem(PREFS_KEY, text);
    expect(readPrefs()).toEqual(normalisePrefs({}));
  });

  it("builds the record from known keys only, never from the stored object's prototype or extras", () => {
    const stored = JSON.parse('{"__proto__": {"theme": "light", "polluted": true}, "extra": 1, "skin": "ugin"}');
    const prefs = normalisePrefs(stored);
    expect(prefs.theme).toBe("dark");
    expect(prefs.skin).toBe("ugin");
    expect(Object.keys(prefs)).not.toContain("extra");
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it("clamps opacity the same way for every caller", () => {
    expect([0.5, "0.5", 2, -1, Number.NaN, Infinity, "", true].map(clampOpacity)).toEqual([
      0.55, 0.55, 1, 0.55, 0.92, 0.92, 0.55, 1,
    ]);
  });
});

describe("changing one stored preference", () => {
  it("keeps a change another window stored in the meantime", () => {
    localStorage.setItem(PREFS_KEY, JSON.stringify({ overlayOpacity: 0.8 }));
    const snapshot = readPrefs();
    // A companion page writes its change and announces it only later.
    localStorage.setItem(PREFS_KEY, JSON.stringify({ ...snapshot, overlayDensity: "cozy" }));
    const written = updateStoredPrefs("theme", "light");
    expect(written.overlayDensity).toBe("cozy");
    expect(written.theme).toBe("light");
    expect(JSON.parse(localStorage.getItem(PREFS_KEY)!)).toMatchObject({ overlayDensity: "cozy", theme: "light" });
  });

  it("replaces an unreadable record with a complete one", () => {
    localStorage.setItem(PREFS_KEY, "{oops");
    updateStoredPrefs("soundEnabled", true);
    const stored = JSON.parse(localStorage.getItem(PREFS_KEY)!);
    expect(stored).toEqual({ ...normalisePrefs({}), soundEnabled: true });
  });

  it("survives a storage that throws on every call", () => {
    vi.stubGlobal("localStorage", {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("quota");
      },
      removeItem: () => {
        throw new Error("denied");
      },
    });
    expect(readPrefs()).toEqual(normalisePrefs({}));
    expect(updateStoredPrefs("theme", "light").theme).toBe("light");
    expect(readFavorites()).toEqual([]);
  });
});

describe("favourites", () => {
  it.each([
    ["a list of texts", '["a","b"]', ["a", "b"]],
    ["non-texts and repeats dropped", '["a",1,null,"a",{"x":1},"b"]', ["a", "b"]],
    ["an object", '{"a":1}', []],
    ["unreadable", "[", []],
  ])("%s", (_name, text, expected) => {
    localStorage.setItem("kst.favorites", text);
    expect(readFavorites()).toEqual(expected);
  });
});
