// Hosts of the card-data service. They come from the build settings when those name them; until then
// the service's public endpoints stand here.
import * as settings from "../generated/buildSettings";

function hostSetting(name: string, fallback: string): string {
  const value = (settings as Record<string, unknown>)[name];
  return typeof value === "string" && value !== "" ? value : fallback;
}

export const CARD_API_HOST = hostSetting("CARD_API_HOST", "api.scryfall.com");
export const CARD_IMAGE_HOST = hostSetting("CARD_IMAGE_HOST", "cards.scryfall.io");
// Image URLs that the service's records carry are accepted on this domain and its subdomains only.
export const CARD_IMAGE_DOMAIN = hostSetting("CARD_IMAGE_DOMAIN", "scryfall.io");

export const CARD_API_ORIGIN = `https://${CARD_API_HOST}`;
export const CARD_IMAGE_ORIGIN = `https://${CARD_IMAGE_HOST}`;
