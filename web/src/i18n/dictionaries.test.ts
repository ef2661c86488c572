import { describe, expect, it } from "vitest";
import { LOCALES, type Locale } from "./language";
import { translateIn } from "./lookup";
import type { Dictionary, TranslationKey } from "./dictionaries";
import { en } from "./locales/en";
import { es } from "./locales/es";
import { fr } from "./locales/fr";
import { de } from "./locales/de";
import { it as italian } from "./locales/it";
import { ptBR } from "./locales/pt-BR";
import { ja } from "./locales/ja";
import { ko } from "./locales/ko";

const DICTIONARIES: Record<Locale, Dictionary> = { en, es, fr, de, it: italian, "pt-BR": ptBR, ja, ko };
const TRANSLATIONS = LOCALES.filter((locale) => locale !== "en");

// Every (key, text) pair of a dictionary, walking whatever it actually holds rather than its type.
function entries(dictionary: unknown): [string, unknown][] {
  const out: [string, unknown][] = [];
  for (const [section, keys] of Object.entries(dictionary as Record<string, unknown>)) {
    for (const [key, text] of Object.entries(keys as Record<string, unknown>)) out.push([`${section}.${key}`, text]);
  }
  return out;
}

const placeholders = (text: string): string[] =>
  [...new Set([...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((match) => match[1]))].sort();

const englishEntries = entries(en);
const englishKeys = englishEntries.map(([key]) => key).sort();
const englishText = new Map(englishEntries as [string, string][]);

describe("the English dictionary", () => {
  it("has 24 sections and 384 keys", () => {
    expect(Object.keys(en)).toHaveLength(24);
    expect(englishKeys).toHaveLength(384);
  });
});

describe.each(LOCALES)("the %s dictionary", (locale) => {
  const dictionary = DICTIONARIES[locale];

  it("has exactly the English keys", () => {
    expect(Object.keys(dictionary)).toEqual(Object.keys(en));
    expect(entries(dictionary).map(([key]) => key).sort()).toEqual(englishKeys);
  });

  it("has a non-empty text for every key, with exactly the English placeholders", () => {
    for (const [key, text] of entries(dictionary)) {
      expect(typeof text, key).toBe("string");
      const value = text as string;
      expect(value.trim(), key).not.toBe("");
      expect(placeholders(value), key).toEqual(placeholders(englishText.get(key) ?? ""));
      // A brace left over once the placeholders are gone is a placeholder typed wrong ("{n" or "{ n}").
      expect(value.replace(/\{[A-Za-z0-9_]+\}/g, ""), key).not.toMatch(/[{}]/);
    }
  });

  it("keeps the product names and the tagline the splash repeats", () => {
    expect(dictionary.brand.name).toBe("Marrowlight");
    expect(dictionary.glimmerfen.title).toBe("Glimmerfen");
    expect(dictionary.splash.tip5).toBe(dictionary.brand.tagline);
    for (const [key, text] of englishEntries as [string, string][]) {
      for (const name of ["Marrowlight", "Glimmerfen"]) {
        if (text.includes(name)) expect(translateIn(locale, key as TranslationKey), key).toContain(name);
      }
    }
  });

  it("is the dictionary the engine reads for the language", () => {
    for (const [key, text] of entries(dictionary)) {
      expect(translateIn(locale, key as TranslationKey), key).toBe(text);
    }
  });
});

// Texts the README names as following the language, where English left in place was seen: the themes
// picker and the credit line of the sidebar, the badge and its menu, the Set Radar's and the Format
// Hub's headings, and the tracking health card with its first-minutes checklist.
const PROMISED: readonly TranslationKey[] = [
  "chrome.themes",
  "chrome.themesHint",
  "brand.builtBy",
  "brand.maker",
  "presence.running",
  "presence.tracking",
  "presence.alerts",
  "presence.overFullscreen",
  "presence.moveAlert",
  "presence.moveAlertTitle",
  "presence.openMain",
  "sets.radarTitle",
  "sets.coming",
  "sets.live",
  "sets.future",
  "formats.title",
  "formats.bannedIn",
  "formats.atRotation",
  "formats.arsenal",
  "formats.soon",
  ...(Object.keys(en.health).map((key) => `health.${key}`) as TranslationKey[]),
  "common.justNow",
  "common.minutesAgo",
];

describe("the translations", () => {
  it.each(TRANSLATIONS)("of %s have their own text for every text the README promises", (locale) => {
    const own = new Map(entries(DICTIONARIES[locale]) as [string, string][]);
    const english = PROMISED.filter((key) => !own.has(key) || own.get(key) === englishText.get(key));
    expect(english, `${locale} shows English for`).toEqual([]);
  });

  it.each(TRANSLATIONS)("of %s are mostly not English left untranslated", (locale) => {
    const same = entries(DICTIONARIES[locale]).filter(([key, text]) => text === englishText.get(key));
    // Names, symbols and loanwords ("Arena", "B&R", "vs", "Deck") may stay; a copied dictionary may not.
    expect(same.length, same.map(([key]) => key).join(", ")).toBeLessThan(englishKeys.length / 5);
  });
});
