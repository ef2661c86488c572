import { afterEach, describe, expect, it, vi } from "vitest";
import { SAVE_DELAY_MS, SETTINGS_KEY, keepSettingsSaved, pageStorage, readSettings, resetLook } from "./settings";
import { DEFAULT_VISUAL, GalaxyStore } from "./store";

function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (k: string) => items.get(k) ?? null,
    setItem: vi.fn((k: string, v: string) => void items.set(k, v)),
    removeItem: (k: string) => void items.delete(k),
  };
}

const throwing = {
  getItem: () => {
    throw new Error("storage off");
  },
  setItem: () => {
    throw new Error("full");
  },
  removeItem: () => {
    throw new Error("storage off");
  },
};

afterEach(() => vi.useRealTimers());

describe("readSettings", () => {
  it.each<[string, string | null, object]>([
    ["none stored", null, {}],
    ["numbers clamped, non-booleans ignored", JSON.stringify({ bloom: 9, showLabels: "no" }), { bloom: 3 }],
    ["every field in range", JSON.stringify({ bloom: 0.5, exposure: -1, starSize: 2, nebula: 5, dimFiltered: 2, showNebula: false, motionBlur: true, autoRotate: false, showLabels: true }), { bloom: 0.5, exposure: 0, starSize: 2, nebula: 2, dimFiltered: 1, showNebula: false, motionBlur: true, autoRotate: false, showLabels: true }],
    ["numbers that are not finite", JSON.stringify({ bloom: null, exposure: "2", starSize: 1e999 }), {}],
    ["not JSON", "{bloom:", {}],
    ["a list", "[1,2]", {}],
    ["a number", "3", {}],
    ["null", "null", {}],
  ])("%s", (_, stored, want) => {
    expect(readSettings(memoryStorage(stored === null ? {} : { [SETTINGS_KEY]: stored }))).toEqual(want);
  });

  it("reads storage that throws, or none at all, as nothing stored", () => {
    expect(readSettings(throwing)).toEqual({});
    expect(readSettings(null)).toEqual({});
    const win = {} as Window;
    Object.defineProperty(win, "localStorage", { get: () => { throw new Error("SecurityError"); } });
    expect(pageStorage(win)).toBeNull();
  });
});

describe("saving the look", () => {
  function page() {
    const doc = new EventTarget() as EventTarget & { visibilityState: string };
    doc.visibilityState = "visible";
    return { win: { document: doc } as unknown as Window, doc };
  }

  it("saves the whole record once, 400 ms after the first change", () => {
    vi.useFakeTimers();
    const storage = memoryStorage();
    const store = new GalaxyStore();
    keepSettingsSaved(page().win, store, storage);
    store.patchVisual({ bloom: 2 });
    vi.advanceTimersByTime(100);
    store.patchVisual({ starSize: 0.5 });
    vi.advanceTimersByTime(SAVE_DELAY_MS - 101);
    expect(storage.setItem).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(storage.setItem).toHaveBeenCalledTimes(1);
    expect(JSON.parse(storage.items.get(SETTINGS_KEY)!)).toEqual({ ...DEFAULT_VISUAL, bloom: 2, starSize: 0.5 });
  });

  it("saves a pending change at once when the page is hidden, and survives storage that refuses", () => {
    vi.useFakeTimers();
    const storage = memoryStorage();
    const store = new GalaxyStore();
    const { win, doc } = page();
    keepSettingsSaved(win, store, storage);
    doc.visibilityState = "hidden";
    doc.dispatchEvent(new Event("visibilitychange"));
    expect(storage.setItem).not.toHaveBeenCalled();
    store.patchVisual({ motionBlur: true });
    doc.dispatchEvent(new Event("visibilitychange"));
    expect(storage.setItem).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    expect(storage.setItem).toHaveBeenCalledTimes(1);
    const refusing = new GalaxyStore();
    keepSettingsSaved(win, refusing, throwing);
    refusing.patchVisual({ bloom: 1.5 });
    expect(() => vi.advanceTimersByTime(SAVE_DELAY_MS)).not.toThrow();
  });

  it("resets the look to the defaults and forgets the stored one", () => {
    const storage = memoryStorage({ [SETTINGS_KEY]: "{}" });
    const store = new GalaxyStore();
    store.patchVisual({ bloom: 3 });
    resetLook(store, storage);
    expect(store.state.visual).toEqual(DEFAULT_VISUAL);
    expect(storage.items.has(SETTINGS_KEY)).toBe(false);
    expect(() => resetLook(store, throwing)).not.toThrow();
  });

  it("keeps nothing stored after a reset while the look is being saved, so the defaults are read back", () => {
    vi.useFakeTimers();
    const storage = memoryStorage();
    const store = new GalaxyStore();
    const { win, doc } = page();
    keepSettingsSaved(win, store, storage);
    store.patchVisual({ bloom: 2.5, showLabels: false });
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    expect(readSettings(storage)).toEqual({ ...DEFAULT_VISUAL, bloom: 2.5, showLabels: false });
    resetLook(store, storage);
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    expect(storage.items.has(SETTINGS_KEY)).toBe(false);
    expect(readSettings(storage)).toEqual({});
    // A change undone before the save, with the page hidden at once, stores nothing either.
    store.patchVisual({ nebula: 0.5 });
    store.patchVisual({ nebula: DEFAULT_VISUAL.nebula });
    doc.visibilityState = "hidden";
    doc.dispatchEvent(new Event("visibilitychange"));
    expect(storage.items.has(SETTINGS_KEY)).toBe(false);
  });
});
