// The pages' hook onto the current language.
import { useCallback, useSyncExternalStore } from "react";
import type { Locale, LocalePref } from "./language";
import type { TranslationKey } from "./dictionaries";
import { translateIn, type TranslationValues } from "./lookup";
import { getLocale, subscribeLocale } from "./current";
import { readLocalePref, writeLocalePref } from "./storedPref";

type PrefAnnouncer = () => unknown;

let announcer: PrefAnnouncer | null = null;

/**
 * Registers what tells the other windows that the shared preferences changed; `useLocale`'s `setPref` calls
 * it after storing a new language. Passing null removes it. Its failures, thrown or as a rejected promise,
 * are swallowed: the language of this page has already changed.
 */
export function setPrefAnnouncer(announce: PrefAnnouncer | null): void {
  announcer = announce;
}

function announcePrefChange(): void {
  if (!announcer) return;
  try {
    const result = announcer() as { then?: unknown } | null | undefined;
    if (result && typeof result.then === "function") {
      (result as PromiseLike<unknown>).then(undefined, () => undefined);
    }
  } catch {
    // The other windows pick the change up on their next read of the preferences.
  }
}

/**
 * Stores a new language preference, applies it to this page and then tells the other windows, so that
 * when they re-read the shared preferences they find the new value. Answers the language now shown.
 */
export function changeLocalePref(pref: LocalePref): Locale {
  const locale = writeLocalePref(pref);
  announcePrefChange();
  return locale;
}

export interface LocaleHook {
  /** The current language; the page re-renders when it changes. */
  readonly locale: Locale;
  /** The stored preference, read at render time. */
  readonly pref: LocalePref;
  /** Translates in the language of this render. */
  readonly t: (key: TranslationKey, values?: TranslationValues) => string;
  /** Stores a new preference, applies it and tells the other windows. */
  readonly setPref: (pref: LocalePref) => void;
}

/** The current language for a page, with its translator and a way to change the stored preference. */
export function useLocale(): LocaleHook {
  const locale = useSyncExternalStore(subscribeLocale, getLocale, getLocale);
  const translate = useCallback(
    (key: TranslationKey, values?: TranslationValues) => translateIn(locale, key, values),
    [locale],
  );
  const setPref = useCallback((pref: LocalePref) => {
    changeLocalePref(pref);
  }, []);
  return { locale, pref: readLocalePref(), t: translate, setPref };
}
