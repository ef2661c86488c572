import { afterEach, describe, expect, it, vi } from "vitest";
import {
  LOCALES,
  LOCALE_NAMES,
  isLocale,
  isLocalePref,
  resolveLocale,
  resolveLocalePref,
  systemLocale,
  type LanguageSource,
} from "./language";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";

describe("resolveLocale", () => {
  it.each([
    [undefined, "en"],
    [null, "en"],
    [42, "en"],
    ["", "en"],
    ["   ", "en"],
    ["pt-BR", "pt-BR"],
    ["pt-PT", "pt-BR"],
    ["PT", "pt-BR"],
    ["pt_br", "pt-BR"],
    ["es_MX", "es"],
    ["ES_mx", "es"],
    [" fr-CA ", "fr"],
    ["de-AT", "de"],
    ["de_DE.UTF-8", "de"],
    ["it-CH", "it"],
    ["ja-JP", "ja"],
    ["ko-KR", "ko"],
    ["en-GB", "en"],
    ["nl-NL", "en"],
    ["zh-Hans-CN", "en"],
    ["C", "en"],
  ])("maps %j to %s", (tag, expected) => {
    expect(resolveLocale(tag)).toBe(expected);
  });
});

describe("systemLocale", () => {
  it.each<[string, LanguageSource, string]>([
    ["Dutch, then Austrian German", { languages: ["nl-NL", "de-AT"] }, "de"],
    ["Dutch, then British English, then French", { languages: ["nl-NL", "en-GB", "fr-FR"] }, "en"],
    ["Portuguese (Portugal)", { languages: ["pt-PT"] }, "pt-BR"],
    ["Chinese alone", { languages: ["zh-CN"] }, "en"],
    ["Mexican Spanish with an underscore and capitals", { languages: ["ES_MX"] }, "es"],
    ["English with an underscore", { languages: ["en_US", "de-DE"] }, "en"],
    ["English in capitals", { languages: ["EN", "ja"] }, "en"],
    ["only unsupported languages", { languages: ["nl", "sv", "zh"] }, "en"],
    ["entries that are not text", { languages: [null, 5, "", "it-IT"] }, "it"],
    ["the single language when the list is empty", { languages: [], language: "ko-KR" }, "ko"],
    ["the single language when there is no list", { language: "fr" }, "fr"],
    ["nothing at all", {}, "en"],
  ])("%s gives %s", (_what, source, expected) => {
    expect(systemLocale(source)).toBe(expected);
  });

  it("gives English when the browser throws reading its languages", () => {
    const hostile = {
      get languages(): readonly unknown[] {
        throw new Error("denied");
      },
    };
    expect(systemLocale(hostile)).toBe("en");
  });

  describe("from the page's navigator", () => {
    afterEach(() => {
      vi.unstubAllGlobals();
    });

    it("reads the browser's list", () => {
      vi.stubGlobal("navigator", { languages: ["nl-BE", "fr-BE"], language: "nl-BE" });
      expect(systemLocale()).toBe("fr");
      expect(resolveLocalePref("system")).toBe("fr");
      expect(resolveLocalePref("ja")).toBe("ja");
    });

    it("gives English without a navigator", () => {
      vi.stubGlobal("navigator", undefined);
      expect(systemLocale()).toBe("en");
    });
  });

  describe("in the desktop shell", () => {
    let shell: FakeShell | undefined;
    afterEach(() => {
      shell?.remove();
      shell = undefined;
      vi.unstubAllGlobals();
    });

    // WebKit's navigator holds only the first of the locale's languages; the shell hands over all.
    it.each<[string, readonly string[] | undefined, readonly string[], string]>([
      ["Dutch, then Austrian German", ["nl-NL", "de-AT"], ["nl-NL"], "de"],
      ["Dutch, then British English, then Japanese", ["nl-NL", "en-GB", "ja-JP"], ["nl-NL"], "en"],
      ["a shell that tells no list", undefined, ["fr-FR"], "fr"],
      ["an empty list", [], ["it-IT"], "it"],
    ])("%s gives %s", (_what, languages, browser, expected) => {
      vi.stubGlobal("window", globalThis);
      vi.stubGlobal("navigator", { languages: browser, language: browser[0] });
      shell = installFakeShell("main", languages ? { languages } : {});
      expect(systemLocale()).toBe(expected);
      expect(resolveLocalePref("system")).toBe(expected);
    });
  });
});

describe("locale checks", () => {
  it("accept exactly the supported languages, and system as a preference", () => {
    for (const locale of LOCALES) {
      expect(isLocale(locale)).toBe(true);
      expect(isLocalePref(locale)).toBe(true);
      expect(LOCALE_NAMES[locale]).not.toBe("");
    }
    expect(isLocalePref("system")).toBe(true);
    for (const bad of ["system ", "pt-br", "PT-BR", "EN", "pt", "", null, undefined, 1, ["en"], {}]) {
      expect(isLocale(bad)).toBe(false);
      expect(isLocalePref(bad)).toBe(false);
    }
    expect(isLocale("system")).toBe(false);
  });

  it("follow the system for a preference that is not valid", () => {
    vi.stubGlobal("navigator", { languages: ["de-CH"] });
    try {
      expect(resolveLocalePref("klingon" as never)).toBe("de");
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
