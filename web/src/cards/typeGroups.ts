// The groups a decklist is shown in, in the order every list view uses, with their headings.

export type CardKind = "land" | "creature" | "planeswalker" | "battle" | "instant" | "sorcery" | "enchantment" | "artifact" | "other";

// Creatures first, lands last; each kind once.
export const TYPE_GROUPS: readonly (readonly [CardKind, string])[] = [
  ["creature", "Creatures"],
  ["planeswalker", "Planeswalkers"],
  ["instant", "Instants"],
  ["sorcery", "Sorceries"],
  ["enchantment", "Enchantments"],
  ["artifact", "Artifacts"],
  ["battle", "Battles"],
  ["other", "Other"],
  ["land", "Lands"],
];
