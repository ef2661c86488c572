// Pages of the card-data service's web site that the pages open in the browser: a card's page by its
// id, and the exact-name search for a card without one.
import { uuid } from "../meta/fields";
import { CARD_SITE_ORIGIN } from "./cardHosts";

export { CARD_SITE_ORIGIN };

// "/card/<id>" of a card id (a UUID), else undefined.
export function cardPageUrl(id: unknown): string | undefined {
  const card = uuid(id);
  return card === undefined ? undefined : `${CARD_SITE_ORIGIN}/card/${card}`;
}

// The search for exactly this name: `!"<name>"`, URL-encoded.
export function cardNameSearchUrl(name: string): string {
  return `${CARD_SITE_ORIGIN}/search?q=${encodeURIComponent(`!"${name}"`)}`;
}

// A card's page by its id, else the search for its exact name; undefined with neither.
export function cardPageOrSearch(name: string, id?: unknown): string | undefined {
  const exact = name.trim();
  return cardPageUrl(id) ?? (exact === "" ? undefined : cardNameSearchUrl(exact));
}

// A link from the feed that may be opened: absolute http or https, nothing else.
export function webLink(url: unknown): string | undefined {
  if (typeof url !== "string" || url.trim() === "") return undefined;
  try {
    const parsed = new URL(url.trim());
    return (parsed.protocol === "https:" || parsed.protocol === "http:") && parsed.hostname !== "" ? parsed.href : undefined;
  } catch {
    return undefined;
  }
}

// An image address from the feed that may be shown: https only.
export function secureImage(url: unknown): string | undefined {
  const link = webLink(url);
  return link !== undefined && link.startsWith("https:") ? link : undefined;
}
