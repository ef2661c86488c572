// Finds the texts of a rendered piece that do not follow the language: what reads the same before and
// after the switch from English to another language, and is not that language's own word for it.
import { act } from "@testing-library/react";
import { setLocale, type Locale } from "../i18n";
import { dictionaryFor } from "../i18n/dictionaries";

const ATTRIBUTES = ["title", "aria-label", "placeholder", "alt"];

const fold = (text: string) => text.replace(/\s+/g, " ").trim();

// What a reader meets in `root`: each text node and each title, label, placeholder and alternative
// text, white space folded; texts without two letters in a row (counts, symbols) are left out.
export function shownTexts(root: Element): string[] {
  const out: string[] = [];
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) out.push(fold(node.textContent ?? ""));
  for (const el of [root, ...root.querySelectorAll("*")]) {
    for (const name of ATTRIBUTES) {
      const value = el.getAttribute(name);
      if (value !== null) out.push(fold(value));
    }
  }
  return out.filter((text) => /\p{L}{2}/u.test(text));
}

export interface SwitchOptions {
  // Only the texts inside the elements of this selector count.
  within?: string;
  // Names the program never translates (players, decks, files) that may stay as they are.
  names?: readonly string[];
}

function textsIn(root: Element, within: string | undefined): string[] {
  return within ? [...root.querySelectorAll(within)].flatMap(shownTexts) : shownTexts(root);
}

/**
 * Renders `root` in English, then switches to `locale` and answers the texts that stayed English: the
 * same text in both, with words left once the texts of that language's dictionary (a word such as
 * "Decks" that the translation keeps) and the given names are taken out of it. The language is English
 * again afterwards.
 */
export function textsLeftEnglish(root: Element, locale: Locale, options: SwitchOptions = {}): string[] {
  act(() => void setLocale("en"));
  const english = new Set(textsIn(root, options.within));
  try {
    act(() => void setLocale(locale));
    const own = Object.values(dictionaryFor(locale)).flatMap((section) => Object.values(section));
    // The longest first, so a text is taken out whole before a shorter one inside it.
    const kept = [...own, ...(options.names ?? [])].filter((text) => text.length > 1).sort((a, b) => b.length - a.length);
    const wordsLeft = (text: string) => /\p{L}{2}/u.test(kept.reduce((rest, part) => rest.split(part).join(" "), text));
    return [...new Set(textsIn(root, options.within))].filter((text) => english.has(text) && wordsLeft(text));
  } finally {
    act(() => void setLocale("en"));
  }
}
