// The language preference as it is kept in the shared preferences record "kst.prefs", which every window
// of the program reads.
import { isLocalePref, type Locale, type LocalePref } from "./language";
import { setLocale } from "./current";
import { PREFS_KEY } from "../prefs/storage";

// The stored record as a plain object, or null when it is missing, unreadable or not an object. Any
// failure of the storage itself (blocked, throwing) reads as missing.
function readPrefsRecord(): Record<string, unknown> | null {
  try {
    const raw = globalThis.localStorage?.getItem(PREFS_KEY);
    if (typeof raw !== "string") return null;
    const parsed: unknown = JSON.parse(raw);
    if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return null;
    return parsed as Record<string, unknown>;
  } catch {
    return null;
  }
}

/** The stored language preference; "system" when it is missing, invalid or cannot be read. */
export function readLocalePref(): LocalePref {
  const record = readPrefsRecord();
  if (!record || !Object.prototype.hasOwnProperty.call(record, "locale")) return "system";
  const locale = record.locale;
  return isLocalePref(locale) ? locale : "system";
}

/**
 * Stores a language preference in "kst.prefs", keeping every other preference there, and makes it the
 * current language, which it answers. A storage that refuses the write still changes the language of this
 * page. Anything that is not a valid preference is stored as "system".
 */
export function writeLocalePref(pref: LocalePref): Locale {
  const valid: LocalePref = isLocalePref(pref) ? pref : "system";
  // A fresh record with the stored keys as its own data properties; nothing read from storage is assigned
  // onto an existing object.
  const next: Record<string, unknown> = { ...(readPrefsRecord() ?? {}), locale: valid };
  try {
    globalThis.localStorage?.setItem(PREFS_KEY, JSON.stringify(next));
  } catch {
    // A full or blocked storage only costs remembering the choice.
  }
  return setLocale(valid);
}

/** Applies the stored language preference; the entry script calls it before any page is drawn. */
export function applyStoredLocale(): Locale {
  return setLocale(readLocalePref());
}
