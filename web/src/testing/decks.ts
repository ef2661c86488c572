// Deck entries for model tests: a Standard Bo1 deck named after its id, with empty lists unless the
// fields say otherwise.
import type { DeckEntry } from "../meta/bundleTypes";

export function aDeck(id: string, fields: Partial<DeckEntry> = {}): DeckEntry {
  return {
    id,
    name: id,
    format: "standard",
    mode: "bo1",
    colors: [],
    archetype: fields.name ?? id,
    description: "",
    mainboard: [],
    sideboard: [],
    matchups: [],
    sideboardGuide: [],
    sources: [],
    ...fields,
  };
}
