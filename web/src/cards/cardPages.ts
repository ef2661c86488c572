// Pages of the card-data service's web site that the pages open in the browser: a card's own page by
// its id, and the exact-name search for a card the feed gave no id.
import { uuid } from "../meta/fields";
import { CARD_SITE_ORIGIN } from "./cardHosts";

// "/card/<id>" for a card id; the search "!"<name>"" (the exact name) otherwise. Undefined when there is
// neither an id nor a name.
export function cardPageUrl(name: string, id?: string): string | undefined {
  const card = uuid(id);
  if (card !== undefined) return `${CARD_SITE_ORIGIN}/card/${card}`;
  const exact = name.trim();
  return exact === "" ? undefined : `${CARD_SITE_ORIGIN}/search?q=${encodeURIComponent(`!"${exact}"`)}`;
}
