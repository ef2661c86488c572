import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getLocale, setLocale, subscribeLocale, t } from "./current";

describe("the current language", () => {
  beforeEach(() => {
    vi.stubGlobal("navigator", { languages: ["en-US"], language: "en-US" });
    setLocale("en");
  });
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("tells listeners only when the language changes", () => {
    const listener = vi.fn();
    const stop = subscribeLocale(listener);
    expect(setLocale("fr")).toBe("fr");
    expect(setLocale("fr")).toBe("fr");
    expect(listener).toHaveBeenCalledTimes(1);
    // "system" on an English system is English, a change; a second "system" is not.
    expect(setLocale("system")).toBe("en");
    expect(setLocale("system")).toBe("en");
    expect(setLocale("en")).toBe("en");
    expect(listener).toHaveBeenCalledTimes(2);
    stop();
    stop();
    setLocale("de");
    expect(listener).toHaveBeenCalledTimes(2);
    expect(getLocale()).toBe("de");
  });

  it("sees the new language from inside a listener, and t follows it", () => {
    const seen: string[] = [];
    const stop = subscribeLocale(() => seen.push(`${getLocale()}:${t("overlay.turn", { n: 2 })}`));
    setLocale("ja");
    setLocale("pt-BR");
    stop();
    expect(seen).toEqual(["ja:ターン 2", "pt-BR:Turno 2"]);
  });

  it("keeps the two subscriptions of one function apart", () => {
    const listener = vi.fn();
    const stopFirst = subscribeLocale(listener);
    const stopSecond = subscribeLocale(listener);
    setLocale("ko");
    expect(listener).toHaveBeenCalledTimes(2);
    stopFirst();
    setLocale("it");
    expect(listener).toHaveBeenCalledTimes(3);
    stopSecond();
  });

  it("tells every listener when one throws, and reports the error instead of throwing it", () => {
    const reportError = vi.fn();
    vi.stubGlobal("reportError", reportError);
    const failure = new Error("page failed");
    const after = vi.fn();
    const stopBad = subscribeLocale(() => {
      throw failure;
    });
    const stopGood = subscribeLocale(after);
    expect(setLocale("es")).toBe("es");
    expect(after).toHaveBeenCalledTimes(1);
    expect(reportError).toHaveBeenCalledWith(failure);
    expect(getLocale()).toBe("es");
    stopBad();
    stopGood();
  });

  it("lets a listener unsubscribe another during the change without skipping anyone", () => {
    const calls: string[] = [];
    let stopSecond = (): void => undefined;
    const stopFirst = subscribeLocale(() => {
      calls.push("first");
      stopSecond();
    });
    stopSecond = subscribeLocale(() => calls.push("second"));
    setLocale("de");
    setLocale("fr");
    stopFirst();
    expect(calls).toEqual(["first", "second", "first"]);
  });
});
