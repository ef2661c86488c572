// Card facts taken from a card object of the card-data service, as its lookup by game card id answers.
import { cardDataId, cleanText, colourLetters, manaValue, MAX_MANA_COST_LENGTH, MAX_NAME_LENGTH, MAX_TYPE_LINE_LENGTH } from "./ids";

type Json = Record<string, unknown>;

function record(value: unknown): Json | undefined {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as Json) : undefined;
}

function own(r: Json | undefined, key: string): unknown {
  return r && Object.prototype.hasOwnProperty.call(r, key) ? r[key] : undefined;
}

// The first face of a multi-face card, when the object has a non-empty face list.
function firstFace(card: Json): Json | undefined {
  const faces = own(card, "card_faces");
  return Array.isArray(faces) ? record(faces[0]) : undefined;
}

// The facts both caches read: type line and mana cost (the first face's when the card has none),
// card-data id and mana value.
export interface CardObjectFacts {
  typeLine: string | undefined;
  manaCost: string | undefined;
  scryfallId: string | undefined;
  cmc: number | undefined;
}

// The facts of a card object; each is undefined when the object does not give it in a usable form.
export function cardObjectFacts(card: Json): CardObjectFacts {
  const face = firstFace(card);
  return {
    typeLine: cleanText(own(card, "type_line"), MAX_TYPE_LINE_LENGTH) ?? cleanText(own(face, "type_line"), MAX_TYPE_LINE_LENGTH),
    manaCost: cleanText(own(card, "mana_cost"), MAX_MANA_COST_LENGTH) ?? cleanText(own(face, "mana_cost"), MAX_MANA_COST_LENGTH),
    scryfallId: cardDataId(own(card, "id")),
    cmc: manaValue(own(card, "cmc")),
  };
}

// The card object as a JSON record, or undefined for anything else.
export function cardObject(value: unknown): Json | undefined {
  return record(value);
}

// The name the record cache takes: the card's own `name` only.
export function recordName(card: Json): string | undefined {
  return cleanText(own(card, "name"), MAX_NAME_LENGTH);
}

// The name the metadata cache takes: the card's `name`, else its first face's.
export function metaName(card: Json): string | undefined {
  return recordName(card) ?? cleanText(own(firstFace(card), "name"), MAX_NAME_LENGTH);
}

// The card's colour identity, upper-cased and kept to W, U, B, R, G.
export function identityOf(card: Json): string[] {
  return colourLetters(own(card, "color_identity"), true);
}

// True when the type line names a land: the word "Land" at its start or after a space.
export function typeLineIsLand(typeLine: string): boolean {
  return /(?:^| )Land(?![A-Za-z])/.test(typeLine);
}
