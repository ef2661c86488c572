// Where the card-data service answers for lookups by game card id, and the art of a card-data id.
import { CARD_API_ORIGIN } from "../cardHosts";
import { cardImageUrl } from "../cardImages";

// The service's lookup of one card by its game card id.
export function arenaLookupUrl(grpId: number, apiOrigin: string = CARD_API_ORIGIN): string {
  return `${apiOrigin.replace(/\/+$/, "")}/cards/arena/${grpId}`;
}

// The art-crop image address of a card-data id, built locally (no request); none for an id that is
// not a card-data UUID.
export function artCropUrl(scryfallId: string): string | null {
  return cardImageUrl(scryfallId, "art_crop") ?? null;
}
