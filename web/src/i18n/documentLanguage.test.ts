// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { setLocale } from "./current";
import { LOCALES, type LocalePref } from "./language";

describe("the page's language", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    setLocale("en");
  });

  it.each(LOCALES.filter((l) => l !== "en").map((l) => [l]))("is %s while the pages speak it, and English again after", (locale) => {
    setLocale(locale);
    expect(document.documentElement.lang).toBe(locale);
    setLocale("en");
    expect(document.documentElement.lang).toBe("en");
  });

  it.each<[string, LocalePref, readonly string[], string]>([
    ["follows the system", "system", ["ko-KR"], "ko"],
    ["a fixed choice wins over the system", "it", ["ko-KR"], "it"],
  ])("%s", (_name, pref, languages, lang) => {
    vi.stubGlobal("navigator", { languages, language: languages[0] });
    setLocale(pref);
    expect(document.documentElement.lang).toBe(lang);
  });
});
