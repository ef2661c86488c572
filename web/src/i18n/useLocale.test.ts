import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { changeLocalePref, setPrefAnnouncer } from "./useLocale";
import { getLocale, setLocale } from "./current";

const items = new Map<string, string>();
const storage = {
  getItem: (key: string) => items.get(key) ?? null,
  setItem: (key: string, value: string) => void items.set(key, value),
};

describe("changeLocalePref", () => {
  beforeEach(() => {
    items.clear();
    vi.stubGlobal("localStorage", storage);
    vi.stubGlobal("navigator", { languages: ["en-US"] });
    setLocale("en");
  });
  afterEach(() => {
    setPrefAnnouncer(null);
    vi.unstubAllGlobals();
  });

  it("announces the change once it is stored and applied", () => {
    const seen: unknown[] = [];
    setPrefAnnouncer(() => {
      seen.push([JSON.parse(items.get("kst.prefs") ?? "null"), getLocale()]);
    });
    expect(changeLocalePref("de")).toBe("de");
    expect(seen).toEqual([[{ locale: "de" }, "de"]]);
  });

  it("announces even when the language stays the same", () => {
    const announce = vi.fn();
    setPrefAnnouncer(announce);
    changeLocalePref("system");
    changeLocalePref("en");
    expect(announce).toHaveBeenCalledTimes(2);
  });

  it("swallows an announcer that throws or rejects", async () => {
    setPrefAnnouncer(() => {
      throw new Error("no bridge");
    });
    expect(changeLocalePref("fr")).toBe("fr");
    // A plain function: a mock would watch the promise itself and so handle the rejection.
    let calls = 0;
    setPrefAnnouncer(() => {
      calls += 1;
      return Promise.reject(new Error("bridge gone"));
    });
    expect(changeLocalePref("ja")).toBe("ja");
    expect(calls).toBe(1);
    // An unhandled rejection would fail the run once the microtasks have run.
    await new Promise((resolve) => setTimeout(resolve, 0));
  });

  it("works without an announcer", () => {
    expect(changeLocalePref("ko")).toBe("ko");
    expect(JSON.parse(items.get("kst.prefs") ?? "null")).toEqual({ locale: "ko" });
  });
});
