// The eight dictionaries, registered once, and the dotted keys that name their texts.
import { LOCALES, type Locale } from "./language";
import { en, type Dictionary } from "./locales/en";
import { es } from "./locales/es";
import { fr } from "./locales/fr";
import { de } from "./locales/de";
import { it } from "./locales/it";
import { ptBR } from "./locales/pt-BR";
import { ja } from "./locales/ja";
import { ko } from "./locales/ko";

export type { Dictionary };

/** Every text's key: a section's name, a dot and the key's name ("overlay.turn"). */
export type TranslationKey = {
  [Section in keyof Dictionary]: `${Section & string}.${keyof Dictionary[Section] & string}`;
}[keyof Dictionary];

const OWN: Readonly<Record<Exclude<Locale, "en">, Dictionary>> = { es, fr, de, it, "pt-BR": ptBR, ja, ko };

// Every language starts out as English and then takes its own dictionary, so a language is never without
// one; English always stays English.
const registry = new Map<string, Dictionary>();
for (const locale of LOCALES) registry.set(locale, en);
for (const locale of LOCALES) {
  if (locale !== "en") registry.set(locale, OWN[locale]);
}

/** The dictionary of a language; English for a language that has none. */
export function dictionaryFor(locale: string): Dictionary {
  return registry.get(locale) ?? en;
}

/** The English dictionary, the fallback for every missing text. */
export const englishDictionary: Dictionary = en;
