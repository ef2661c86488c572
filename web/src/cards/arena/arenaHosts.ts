// Where the card-data service answers and where its images live.

export const CARD_API_ORIGIN = "https://api.scryfall.com";
export const CARD_IMAGE_ORIGIN = "https://cards.scryfall.io";

// The service's lookup of one card by its game card id.
export function arenaLookupUrl(grpId: number, apiOrigin: string = CARD_API_ORIGIN): string {
  return `${apiOrigin.replace(/\/+$/, "")}/cards/arena/${grpId}`;
}

// The art-crop image address of a card-data id, built locally (no request); the id is a checked UUID.
export function artCropUrl(scryfallId: string, imageOrigin: string = CARD_IMAGE_ORIGIN): string {
  return `${imageOrigin}/art_crop/front/${scryfallId[0]}/${scryfallId[1]}/${scryfallId}.jpg`;
}
