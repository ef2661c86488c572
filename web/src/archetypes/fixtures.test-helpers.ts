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
