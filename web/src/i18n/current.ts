// The language the pages are drawn in right now, and who wants to hear when it changes.
import { resolveLocalePref, type Locale, type LocalePref } from "./language";
import { translateIn, type TranslationValues } from "./lookup";
import type { TranslationKey } from "./dictionaries";

let current: Locale = "en";

// One entry per subscription, so the same function subscribed twice is told twice and removed once per
// removal.
const listeners = new Set<{ readonly listener: () => void }>();

/** The current language. */
export function getLocale(): Locale {
  return current;
}

/**
 * Calls `listener` after every change of the current language. Answers the function that removes it;
 * calling that more than once is harmless.
 */
export function subscribeLocale(listener: () => void): () => void {
  const entry = { listener };
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
  };
}

// A page whose listener throws must not stop the others from following, nor fail whoever changed the
// language; its error still reaches the console like any uncaught one.
function reportListenerFailure(error: unknown): void {
  if (typeof globalThis.reportError === "function") {
    globalThis.reportError(error);
  } else {
    queueMicrotask(() => {
      throw error;
    });
  }
}

/**
 * Makes the language a preference stands for the current one and answers it. Listeners are told only when
 * the language actually changes; every listener is told even when an earlier one throws.
 */
export function setLocale(pref: LocalePref): Locale {
  const next = resolveLocalePref(pref);
  if (next === current) return current;
  current = next;
  // The page's own language follows, so a screen reader reads the labels with the right voice.
  if (typeof document !== "undefined" && document.documentElement) document.documentElement.lang = next;
  for (const entry of [...listeners]) {
    try {
      entry.listener();
    } catch (error) {
      reportListenerFailure(error);
    }
  }
  return next;
}

/** The text of a key in the current language with its placeholders filled. */
export function t(key: TranslationKey, values?: TranslationValues): string {
  return translateIn(current, key, values);
}
