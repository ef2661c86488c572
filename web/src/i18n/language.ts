// Which languages the interface speaks and how a browser's language tags map onto them.
import { shellLanguages } from "../bridge/languages";

/** The supported languages, in the order the language selector lists them. */
export const LOCALES = ["en", "es", "fr", "de", "it", "pt-BR", "ja", "ko"] as const;

export type Locale = (typeof LOCALES)[number];

/** The language preference: follow the system, or one fixed language. */
export type LocalePref = "system" | Locale;

/** Each language's name written in that language, as the selector shows it. */
export const LOCALE_NAMES: Readonly<Record<Locale, string>> = {
  en: "English",
  es: "Español",
  fr: "Français",
  de: "Deutsch",
  it: "Italiano",
  "pt-BR": "Português (Brasil)",
  ja: "日本語",
  ko: "한국어",
};

// Tested in this order; "pt" comes first because Brazilian Portuguese is the only Portuguese offered.
const PREFIX_LOCALES: readonly (readonly [string, Locale])[] = [
  ["pt", "pt-BR"],
  ["es", "es"],
  ["fr", "fr"],
  ["de", "de"],
  ["it", "it"],
  ["ja", "ja"],
  ["ko", "ko"],
  ["en", "en"],
];

/** True when the value is one of the supported languages, spelled exactly. */
export function isLocale(value: unknown): value is Locale {
  return typeof value === "string" && (LOCALES as readonly string[]).includes(value);
}

/** True when the value is "system" or one of the supported languages. */
export function isLocalePref(value: unknown): value is LocalePref {
  return value === "system" || isLocale(value);
}

/**
 * The supported language closest to a browser language tag ("de-AT", "es_MX", "pt-PT"); anything unknown,
 * empty or not text is English.
 */
export function resolveLocale(tag: unknown): Locale {
  if (typeof tag !== "string") return "en";
  const cleaned = tag.trim().replace(/_/g, "-");
  if (cleaned === "") return "en";
  if (isLocale(cleaned)) return cleaned;
  const lower = cleaned.toLowerCase();
  for (const [prefix, locale] of PREFIX_LOCALES) {
    if (lower.startsWith(prefix)) return locale;
  }
  const primary = cleaned.split("-")[0];
  return isLocale(primary) ? primary : "en";
}

// "en", "EN-gb", "en_US": English named as a whole word, not merely starting with the letters.
function isEnglishTag(tag: string): boolean {
  return /^en(?![a-z0-9])/i.test(tag.trim());
}

/** Where the browser keeps its language list; the page's own navigator unless a caller passes another. */
export interface LanguageSource {
  readonly languages?: readonly unknown[];
  readonly language?: unknown;
}

// The system's list: the desktop shell's whole list from the locale when it gave one, else the browser's.
function defaultLanguageSource(): LanguageSource | undefined {
  const fromShell = shellLanguages();
  return fromShell ? { languages: fromShell } : (globalThis.navigator as LanguageSource | undefined);
}

/**
 * The language of the system's preferred-language list: the first tag that maps to a supported language
 * other than English, or that names English itself, decides, so an unsupported language is skipped in
 * favour of the next one. An empty list, no decision or any failure reading the list gives English.
 */
export function systemLocale(source?: LanguageSource): Locale {
  try {
    const from = source ?? defaultLanguageSource();
    if (!from) return "en";
    const list = from.languages;
    const tags: readonly unknown[] = Array.isArray(list) && list.length > 0 ? list : [from.language];
    for (const tag of tags) {
      if (typeof tag !== "string") continue;
      const locale = resolveLocale(tag);
      if (locale !== "en") return locale;
      if (isEnglishTag(tag)) return "en";
    }
  } catch {
    // A browser that refuses to tell its languages gets the base language.
  }
  return "en";
}

/**
 * The language a preference stands for: a fixed language is itself; "system", and anything that is not a
 * valid preference, follows the system's language list.
 */
export function resolveLocalePref(pref: LocalePref): Locale {
  return isLocale(pref) ? pref : systemLocale();
}
