// The preferred languages the desktop shell read from the locale, handed to each page once with its
// bridge.
import { native } from "./native";

/** The shell's language tags, most wanted first; undefined outside the shell or when it told none. */
export function shellLanguages(): readonly string[] | undefined {
  try {
    const list = native()?.languages;
    if (!Array.isArray(list)) return undefined;
    const tags = list.filter((tag): tag is string => typeof tag === "string" && tag.trim() !== "");
    return tags.length > 0 ? tags : undefined;
  } catch {
    return undefined;
  }
}
