import { describe, expect, it } from "vitest";
import type { CardFact } from "../../tracker/cardFacts";
import { revealedCards, revealedHeading, revealedImportText } from "./opponentRead";

const known = new Map<number, CardFact>([
  [1, { grpId: 1, name: "Fable of the Mirror-Breaker // Reflection of Kiki-Jiki", typeLine: "Enchantment — Saga // Enchantment Creature — Goblin Shaman" }],
  [2, { grpId: 2, name: "Fire // Ice", typeLine: "Instant // Instant" }],
  [3, { grpId: 3, name: "Mountain" }],
]);

describe("opponent read", () => {
  const rows = revealedCards([3, 1, 1, 2, 8, 9, 9], (id) => known.get(id));

  it("orders named non-lands, lands, then unnamed cards, and copies the named ones by the display rule", () => {
    expect(rows.map((r) => r.grpId)).toEqual([1, 2, 3, 9, 8]);
    expect(revealedImportText(rows)).toBe("Deck\n2 Fable of the Mirror-Breaker\n1 Fire // Ice\n1 Mountain");
  });

  it.each([
    ["while every lookup runs", () => false, "5 cards revealed · 7 copies · 2 resolving"],
    ["once one lookup ended unanswered", (id: number) => id === 8, "5 cards revealed · 7 copies · 1 resolving · 1 not found"],
    ["once every lookup ended", () => true, "5 cards revealed · 7 copies · 2 not found"],
  ])("heads the read %s", (_, settled, heading) => expect(revealedHeading(rows, settled)).toBe(heading));
});
