// Hosts of the card-data service: build settings, so the pages and the native side's request scope
// name the same ones.
import { CARD_API, CARD_IMAGE_DOMAIN, CARD_IMAGE_HOST, CARD_SITE } from "../generated/buildSettings";

// Image URLs that the service's records carry are accepted on this domain and its subdomains only.
export { CARD_IMAGE_DOMAIN };

export const CARD_API_ORIGIN = CARD_API;
export const CARD_IMAGE_ORIGIN = `https://${CARD_IMAGE_HOST}`;
// The service's web site, where a card's page opens in the browser.
export const CARD_SITE_ORIGIN = CARD_SITE;
