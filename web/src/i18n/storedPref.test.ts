import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyStoredLocale, readLocalePref, writeLocalePref } from "./storedPref";
import { getLocale, setLocale, subscribeLocale } from "./current";

// The page's local storage as far as the preferences use it, with switches for a storage that refuses.
class MemoryStorage {
  readonly items = new Map<string, string>();
  failReads = false;
  failWrites = false;
  getItem(key: string): string | null {
    if (this.failReads) throw new Error("SecurityError");
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    if (this.failWrites) throw new Error("QuotaExceededError");
    this.items.set(key, String(value));
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
}

let storage: MemoryStorage;

beforeEach(() => {
  storage = new MemoryStorage();
  vi.stubGlobal("localStorage", storage);
  vi.stubGlobal("navigator", { languages: ["en-GB"], language: "en-GB" });
  setLocale("en");
});
afterEach(() => {
  vi.unstubAllGlobals();
});

describe("readLocalePref", () => {
  it.each([
    ["a valid language", '{"locale":"de","mode":"bo3"}', "de"],
    ["system", '{"locale":"system"}', "system"],
    ["Brazilian Portuguese exactly", '{"locale":"pt-BR"}', "pt-BR"],
    ["a language in the wrong case", '{"locale":"pt-br"}', "system"],
    ["an unsupported language", '{"locale":"nl"}', "system"],
    ["a number", '{"locale":3}', "system"],
    ["no locale key", '{"mode":"bo1"}', "system"],
    ["a locale only under __proto__", '{"__proto__":{"locale":"fr"}}', "system"],
    ["bad JSON", "{locale:", "system"],
    ["an array", '[{"locale":"de"}]', "system"],
    ["null", "null", "system"],
    ["a bare text", '"de"', "system"],
    ["an empty text", "", "system"],
  ])("reads %s as %s", (_what, stored, expected) => {
    storage.items.set("kst.prefs", stored);
    expect(readLocalePref()).toBe(expected);
  });

  it("reads system when nothing is stored, the storage throws, or there is no storage", () => {
    expect(readLocalePref()).toBe("system");
    storage.items.set("kst.prefs", '{"locale":"ko"}');
    storage.failReads = true;
    expect(readLocalePref()).toBe("system");
    vi.stubGlobal("localStorage", undefined);
    expect(readLocalePref()).toBe("system");
  });

  it("reads system when even reaching the storage throws", () => {
    Object.defineProperty(globalThis, "localStorage", {
      configurable: true,
      get() {
        throw new Error("storage disabled");
      },
    });
    try {
      expect(readLocalePref()).toBe("system");
      expect(writeLocalePref("it")).toBe("it");
    } finally {
      Reflect.deleteProperty(globalThis, "localStorage");
    }
  });
});

describe("writeLocalePref", () => {
  const stored = (): unknown => JSON.parse(storage.items.get("kst.prefs") ?? "null");

  it("changes only the locale of the stored preferences, and the current language", () => {
    storage.items.set("kst.prefs", '{"mode":"bo3","locale":"fr","skin":"izzet"}');
    expect(writeLocalePref("de")).toBe("de");
    expect(stored()).toEqual({ mode: "bo3", locale: "de", skin: "izzet" });
    expect(getLocale()).toBe("de");
    expect(readLocalePref()).toBe("de");
  });

  it.each([
    ["nothing stored", undefined],
    ["bad JSON", "{oops"],
    ["an array", '["locale"]'],
    ["null", "null"],
  ])("starts from an empty record over %s", (_what, before) => {
    if (before !== undefined) storage.items.set("kst.prefs", before);
    writeLocalePref("ja");
    expect(stored()).toEqual({ locale: "ja" });
  });

  it("keeps a stored __proto__ key as plain data", () => {
    storage.items.set("kst.prefs", '{"__proto__":{"polluted":true},"mode":"bo1"}');
    writeLocalePref("ko");
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    const record = stored() as Record<string, unknown>;
    expect(record.mode).toBe("bo1");
    expect(record.locale).toBe("ko");
  });

  it("stores system for a preference that is not valid", () => {
    writeLocalePref("fr");
    writeLocalePref("xx" as never);
    expect(stored()).toEqual({ locale: "system" });
    expect(getLocale()).toBe("en");
  });

  it("changes the language of the page even when the storage refuses the write", () => {
    storage.failWrites = true;
    expect(writeLocalePref("es")).toBe("es");
    expect(getLocale()).toBe("es");
    expect(storage.items.has("kst.prefs")).toBe(false);
  });

  it("switches every listening page to the system language when system follows a fixed language", () => {
    writeLocalePref("fr");
    const pages = [vi.fn(), vi.fn()];
    const stops = pages.map((page) => subscribeLocale(page));
    expect(writeLocalePref("system")).toBe("en");
    for (const page of pages) expect(page).toHaveBeenCalledTimes(1);
    expect(getLocale()).toBe("en");
    stops.forEach((stop) => stop());
  });
});

describe("applyStoredLocale", () => {
  it("applies the stored language, or the system's when none is stored", () => {
    storage.items.set("kst.prefs", '{"locale":"ko"}');
    expect(applyStoredLocale()).toBe("ko");
    expect(getLocale()).toBe("ko");
    storage.items.set("kst.prefs", "garbage");
    vi.stubGlobal("navigator", { languages: ["it-IT"] });
    expect(applyStoredLocale()).toBe("it");
  });
});
