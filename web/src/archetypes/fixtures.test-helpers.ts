// Small meta decks and seen cards for the inference tests and benches.
import type { CandidateDeck } from "./candidates";
import type { CardResolver, SeenCard } from "./seenCards";

export function card(name: string, manaCost: string, typeLine: string, colorIdentity: string[] = []): SeenCard {
  return { name, manaCost, typeLine, isLand: /\bLand\b/.test(typeLine), colorIdentity };
}

// A resolver over a fixed table of ids.
export function resolverOf(cards: Record<number, SeenCard | string>): CardResolver {
  const table = new Map(Object.entries(cards).map(([id, c]) => [Number(id), c]));
  return (id) => table.get(id) ?? null;
}

export function deck(
  id: string,
  archetype: string,
  colors: string[],
  main: string[],
  extra: { lands?: string[]; side?: string[]; keyCards?: unknown; format?: string; name?: string } = {},
): CandidateDeck {
  return {
    id,
    name: extra.name ?? archetype,
    archetype,
    format: extra.format ?? "standard",
    colors,
    mainboard: [
      ...main.map((name) => ({ name, count: 4 })),
      ...(extra.lands ?? []).map((name) => ({ name, count: 4, land: true })),
    ],
    sideboard: (extra.side ?? []).map((name) => ({ name, count: 2 })),
    keyCards: extra.keyCards ?? [],
  };
}

// Cards seen in the tests, by game card id: red, Azorius, Rakdos and one green.
export const FIELD_CARDS = {
  1: card("Ember Pup", "{R}", "Creature — Elemental Dog", ["R"]),
  2: card("Ridge Raider", "{1}{R}", "Creature — Human Warrior", ["R"]),
  3: card("Shock", "{R}", "Instant", ["R"]),
  4: card("Play with Fire", "{R}", "Instant", ["R"]),
  10: card("Azure Seer", "{1}{U}", "Creature — Human Wizard", ["U"]),
  11: card("Dawn Ward", "{1}{W}", "Instant", ["W"]),
  12: card("Tide Ledger", "{2}{U}", "Sorcery", ["U"]),
  13: card("Sunlit Verdict", "{3}{W}{W}", "Sorcery", ["W"]),
  14: card("Mirror Query", "{U}", "Instant", ["U"]),
  15: card("Bright Archive", "{2}{W}{U}", "Enchantment", ["W", "U"]),
  16: card("Skyline Citadel", "", "Land", ["W", "U"]),
  20: card("Gravecaller", "{1}{B}", "Creature — Zombie", ["B"]),
  21: card("Night Pact", "{B}", "Sorcery", ["B"]),
  22: card("Bone Rite", "{B}{R}", "Sorcery", ["B", "R"]),
  30: card("Vine Courier", "{G}", "Creature — Elf", ["G"]),
};

// A resolver over the field's cards.
export const recordResolver = resolverOf(FIELD_CARDS);
// Azorius and Rakdos in Standard, another Rakdos list in Pioneer.
export const recordCandidates = [
  deck("std-azorius", "Azorius Control", ["W", "U"], ["Azure Seer", "Dawn Ward", "Tide Ledger"]),
  deck("std-rakdos", "Rakdos Midrange", ["B", "R"], ["Gravecaller", "Night Pact"]),
  deck("pio-rakdos", "Rakdos Sacrifice", ["B", "R"], ["Gravecaller", "Bone Rite"], { format: "pioneer" }),
];
