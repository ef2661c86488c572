// The cards whose art stands for a deck: its commander, its key cards, then its biggest non-land
// mainboard cards.
import { isLandName } from "../../cards/landNames";
import type { DeckCard, DeckEntry } from "../../meta/bundleTypes";

export interface ArtCardRef {
  name: string;
  scryfallId?: string;
}

const lower = (name: string) => name.trim().toLowerCase();
const frontFace = (name: string) => lower(name.split("//")[0]);

// A card is a land by its flag, else by its name.
export function isLandCard(card: Pick<DeckCard, "name" | "land">): boolean {
  return card.land === true || (card.land === undefined && isLandName(card.name));
}

function ref(card: DeckCard): ArtCardRef {
  return card.scryfallId ? { name: card.name, scryfallId: card.scryfallId } : { name: card.name };
}

// Each card once (by lower-cased name), in this order: the commander, the key cards (each matched to
// a mainboard card by name, else by the name's front face), then the non-land mainboard cards by
// count, largest first (feed order among equal counts).
export function deckArtCards(deck: Pick<DeckEntry, "mainboard" | "keyCards" | "commander">): ArtCardRef[] {
  const out: ArtCardRef[] = [];
  const seen = new Set<string>();
  const add = (card: ArtCardRef) => {
    const key = lower(card.name);
    if (key === "" || seen.has(key)) return;
    seen.add(key);
    out.push(card);
  };
  const main = deck.mainboard ?? [];
  const match = (name: string): DeckCard | undefined =>
    main.find((c) => lower(c.name) === lower(name)) ?? main.find((c) => frontFace(c.name) === frontFace(name));

  if (typeof deck.commander === "string" && deck.commander.trim() !== "") {
    const found = match(deck.commander);
    add(found ? ref(found) : { name: deck.commander.trim() });
  }
  for (const key of deck.keyCards ?? []) {
    if (typeof key !== "string" || key.trim() === "") continue;
    const found = match(key);
    add(found ? ref(found) : { name: key.trim() });
  }
  const spells = main
    .map((card, at) => ({ card, at }))
    .filter(({ card }) => !isLandCard(card))
    .sort((a, b) => b.card.count - a.card.count || a.at - b.at);
  for (const { card } of spells) add(ref(card));
  return out;
}
