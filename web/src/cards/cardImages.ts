// Card image URLs, built locally from the card's id, and the image choice from a service card record.
import { asRecord, field, list, text, uuid } from "../meta/fields";
import { CARD_IMAGE_DOMAIN, CARD_IMAGE_ORIGIN } from "./cardHosts";

export type ImageSize = "small" | "normal" | "large" | "art_crop";

const IMAGE_VERSION = /^\d{1,20}$/;

// The image of a card by its card-data id: "/<size>/front/<c1>/<c2>/<id>.jpg" on the image host, with
// the image version (digits only) as the whole query. Undefined when the id is no UUID, so nothing
// outside the service's own paths can ever be built.
export function cardImageUrl(id: unknown, size: ImageSize = "normal", version?: unknown): string | undefined {
  const card = uuid(id);
  if (card === undefined) return undefined;
  const base = `${CARD_IMAGE_ORIGIN}/${size}/front/${card[0]}/${card[1]}/${card}.jpg`;
  const v = typeof version === "number" && Number.isSafeInteger(version) && version >= 0 ? String(version) : version;
  return typeof v === "string" && IMAGE_VERSION.test(v) ? `${base}?${v}` : base;
}

// Whether a URL from a service record is an https image on the service's image domain.
export function isCardImageUrl(url: string): boolean {
  try {
    const parsed = new URL(url);
    const host = parsed.hostname.toLowerCase();
    return (
      parsed.protocol === "https:" &&
      parsed.username === "" &&
      parsed.password === "" &&
      (host === CARD_IMAGE_DOMAIN || host.endsWith(`.${CARD_IMAGE_DOMAIN}`))
    );
  } catch {
    return false;
  }
}

const PREFERENCE: Record<ImageSize, readonly string[]> = {
  art_crop: ["art_crop", "normal", "small"],
  small: ["small", "normal"],
  normal: ["normal", "large", "small"],
  large: ["normal", "large", "small"],
};

// The image of a service card record at a size: its own images, else the first face's, else the
// second face's; within them the size's preference order. Null when none fits.
export function imageChoice(record: unknown, size: ImageSize): string | null {
  const r = asRecord(record);
  if (!r) return null;
  const faces = list(field(r, "card_faces")) ?? [];
  const sources = [field(r, "image_uris"), asRecord(faces[0]) && field(asRecord(faces[0])!, "image_uris"), asRecord(faces[1]) && field(asRecord(faces[1])!, "image_uris")];
  const uris = sources.map(asRecord).find((u) => u !== undefined);
  if (!uris) return null;
  for (const key of PREFERENCE[size]) {
    const url = text(field(uris, key));
    if (url !== undefined && isCardImageUrl(url)) return url;
  }
  return null;
}
