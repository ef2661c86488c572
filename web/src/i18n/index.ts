// Minimal English-only stand-in for the translation engine, holding the texts the shell uses; the full
// engine with its eight dictionaries replaces this module.
import { useSyncExternalStore } from "react";
import { emitPrefsOverlay } from "../bridge/commands";

export const LOCALES = ["en", "es", "fr", "de", "it", "pt-BR", "ja", "ko"] as const;
export type Locale = (typeof LOCALES)[number];
export type LocalePref = "system" | Locale;

export const LOCALE_NAMES: Record<Locale, string> = {
  en: "English",
  es: "Español",
  fr: "Français",
  de: "Deutsch",
  it: "Italiano",
  "pt-BR": "Português (Brasil)",
  ja: "日本語",
  ko: "한국어",
};

const en = {
  brand: {
    name: "Marrowlight",
    tagline: "Your MTG Arena companion. Real meta, real matches, nothing invented.",
    builtBy: "Built by",
    unaffiliated: "Not affiliated with Wizards of the Coast.",
  },
  nav: {
    decks: "Decks",
    stats: "My Stats",
    climb: "Climb",
    matchups: "Matchups",
    sets: "Sets",
    formats: "Formats",
    events: "Events",
    settings: "Settings",
  },
  page: {
    decks: "Today’s Decks",
    format: "Format",
    deck: "Deck",
    events: "Events",
    sets: "Set Radar",
    stats: "My Stats",
    matchups: "Matchups",
    climb: "Climb Tracker",
    formats: "Format Hub",
    settings: "Settings",
  },
  glimmerfen: { title: "Glimmerfen", tagline: "Explore every card as a galaxy" },
  chrome: {
    help: "Help",
    helpTitle: "Open the guided tour",
    suggest: "Suggest",
    suggestTitle: "Suggest a feature or report a problem",
    search: "Search",
    searchTitle: "Search pages and decks (Ctrl+K)",
    searchAria: "Open search",
    exitFullscreen: "Leave fullscreen",
    closeToTray: "Hide the window to the tray",
    loadingMeta: "Loading meta…",
    noMeta: "No meta data",
    live: "live",
    cached: "cached",
    dropToday: "The next Arena set drops today",
    dropInDays: "Next Arena set drop in {n} day",
    dropInDaysPlural: "Next Arena set drop in {n} days",
    dropNow: "now",
  },
  common: { close: "Close", later: "Later", gotIt: "Got it" },
  presence: { title: "Overlay", close: "Close", openTitle: "Marrowlight is running — click to open it" },
  overlay: { opponent: "Opponent", turn: "Turn {n}" },
  banners: {
    trackingDown: "Service outage",
    trackingDegraded: "Service degraded",
    details: "Details",
    rankUp: "Rank up!",
    openClimb: "Open Climb",
    myStats: "My Stats",
    updatedTo: "Updated to v{version}",
    offline: "Offline",
    offlineBody: "showing your last downloaded meta. Re-syncs automatically when you’re back online.",
    newVersion: "New version",
    newVersionBody: "v{remote} is out (you have v{local}).",
  },
};

type Dictionary = { [name: string]: string | Dictionary };
const DICTIONARIES: Record<string, Dictionary> = { en };

let current: Locale = "en";
const listeners = new Set<() => void>();

export function isLocale(text: unknown): text is Locale {
  return typeof text === "string" && (LOCALES as readonly string[]).includes(text);
}

export function isLocalePref(text: unknown): text is LocalePref {
  return text === "system" || isLocale(text);
}

function walk(dictionary: Dictionary | undefined, key: string): string | undefined {
  let node: string | Dictionary | undefined = dictionary;
  for (const part of key.split(".")) {
    if (!node || typeof node !== "object" || !Object.prototype.hasOwnProperty.call(node, part)) return undefined;
    node = node[part];
  }
  return typeof node === "string" ? node : undefined;
}

export function translateIn(locale: string, key: string, values?: Record<string, unknown>): string {
  const text = walk(DICTIONARIES[locale], key) ?? walk(en, key) ?? "";
  if (!values) return text;
  return text.replace(/\{([A-Za-z0-9_]+)\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole,
  );
}

export function t(key: string, values?: Record<string, unknown>): string {
  return translateIn(current, key, values);
}

export function getLocale(): Locale {
  return current;
}

export function subscribeLocale(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function resolveLocale(tag: unknown): Locale {
  if (typeof tag !== "string") return "en";
  const cleaned = tag.trim().replace(/_/g, "-");
  if (cleaned === "") return "en";
  if (isLocale(cleaned)) return cleaned;
  const lower = cleaned.toLowerCase();
  if (lower.startsWith("pt")) return "pt-BR";
  for (const l of ["es", "fr", "de", "it", "ja", "ko", "en"] as const) if (lower.startsWith(l)) return l;
  const head = cleaned.split("-")[0] ?? "";
  return isLocale(head) ? head : "en";
}

export function systemLocale(): Locale {
  try {
    const list = typeof navigator === "undefined" ? [] : navigator.languages?.length ? navigator.languages : [navigator.language];
    for (const tag of list) {
      const resolved = resolveLocale(tag);
      if (resolved !== "en" || /^en(\b|[-_]|$)/i.test(String(tag).trim())) return resolved;
    }
  } catch {
    // Falls through to English.
  }
  return "en";
}

export function readLocalePref(): LocalePref {
  try {
    const stored = JSON.parse(localStorage.getItem("kst.prefs") ?? "null") as unknown;
    const locale = stored && typeof stored === "object" ? (stored as Record<string, unknown>).locale : undefined;
    return isLocalePref(locale) ? locale : "system";
  } catch {
    return "system";
  }
}

export function resolveLocalePref(pref: LocalePref): Locale {
  return pref === "system" ? systemLocale() : pref;
}

export function setLocale(pref: LocalePref): Locale {
  const next = resolveLocalePref(isLocalePref(pref) ? pref : "system");
  if (next !== current) {
    current = next;
    for (const l of [...listeners]) l();
  }
  return next;
}

export function writeLocalePref(pref: LocalePref): void {
  try {
    const stored = JSON.parse(localStorage.getItem("kst.prefs") ?? "null") as unknown;
    const record = stored && typeof stored === "object" && !Array.isArray(stored) ? stored : {};
    localStorage.setItem("kst.prefs", JSON.stringify({ ...record, locale: pref }));
  } catch {
    // Storage failures are ignored.
  }
  setLocale(pref);
}

export function applyStoredLocale(): Locale {
  return setLocale(readLocalePref());
}

export function useLocale() {
  const locale = useSyncExternalStore(subscribeLocale, getLocale, getLocale);
  return {
    locale,
    pref: readLocalePref(),
    t,
    setPref: (pref: LocalePref) => {
      writeLocalePref(pref);
      void emitPrefsOverlay();
    },
  };
}
