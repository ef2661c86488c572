import { describe, expect, it } from "vitest";
import type { DeckCard } from "../../meta/bundleTypes";
import { deckArtCards } from "./deckArt";

const id = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
const card = (count: number, name: string, n: number, extra: Partial<DeckCard> = {}): DeckCard => ({ count, name, scryfallId: id(n), ...extra });

describe("deckArtCards", () => {
  const mainboard = [
    card(2, "Shock", 1),
    card(4, "Fable of the Mirror-Breaker // Reflection of Kiki-Jiki", 2),
    card(20, "Mountain", 3, { land: true }),
    card(4, "Sacred Foundry", 4),
    card(3, "Lightning Helix", 5),
    card(4, "Monastery Swiftspear", 6),
    card(1, "Thing Grove", 7, { land: false }),
  ];

  it("orders commander, key cards (by name or front face), then non-lands by count, each once", () => {
    const art = deckArtCards({
      commander: "Kiki Commander",
      keyCards: ["fable of the mirror-breaker", "LIGHTNING HELIX", "Missing Card", "Lightning Helix"],
      mainboard,
    });
    expect(art.map((c) => c.name)).toEqual([
      "Kiki Commander",
      "Fable of the Mirror-Breaker // Reflection of Kiki-Jiki",
      "Lightning Helix",
      "Missing Card",
      "Monastery Swiftspear",
      "Shock",
      "Thing Grove",
    ]);
    expect(art[1].scryfallId).toBe(id(2));
    expect(art[3].scryfallId).toBeUndefined();
  });

  it.each([
    ["a land flag", card(4, "Island Ruins", 9, { land: true }), false],
    ["a land name without a flag", card(4, "Blood Crypt", 9), false],
    ["a land name flagged as no land", card(4, "Blood Crypt", 9, { land: false }), true],
  ])("leaves out %s", (_case, c, shown) => {
    expect(deckArtCards({ mainboard: [c] }).length > 0).toBe(shown);
  });
});
