import { t } from "../../i18n";

// A translated text, or the English one while the dictionaries lack the key.
export function translatedOr(key: string, english: string): string {
  const text = t(key);
  return text && text !== key ? text : english;
}
