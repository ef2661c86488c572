// The interface's translations: eight dictionaries looked up by dotted keys, the current language and the
// stored language preference shared by every window.
export {
  LOCALES,
  LOCALE_NAMES,
  isLocale,
  isLocalePref,
  resolveLocale,
  resolveLocalePref,
  systemLocale,
} from "./language";
export type { Locale, LocalePref, LanguageSource } from "./language";
export type { Dictionary, TranslationKey } from "./dictionaries";
export { translateIn } from "./lookup";
export type { Translate, TranslationValues } from "./lookup";
export { getLocale, setLocale, subscribeLocale, t } from "./current";
export { applyStoredLocale, readLocalePref, writeLocalePref } from "./storedPref";
export { changeLocalePref, setPrefAnnouncer, useLocale } from "./useLocale";
export type { LocaleHook } from "./useLocale";
