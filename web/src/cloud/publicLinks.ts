// Links to the product site's public pages of a profile and of its decks.
import { SITE_PRIMARY } from "../site/sites";

const segment = (text: string) => encodeURIComponent(text);

// The public link of a deck: by handle and slug, else by public id; null without either.
export function publicDeckLink(handle: string | null, deck: { slug: string | null; publicId: string | null }): string | null {
  if (handle && deck.slug) return `${SITE_PRIMARY}/u/${segment(handle)}/${segment(deck.slug)}`;
  if (deck.publicId) return `${SITE_PRIMARY}/d/${segment(deck.publicId)}`;
  return null;
}

export const profileLink = (handle: string): string => `${SITE_PRIMARY}/u/${segment(handle)}`;
