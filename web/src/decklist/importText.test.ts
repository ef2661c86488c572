import { describe, expect, it } from "vitest";
import { buildImportText, importCardName } from "./importText";

describe("importCardName", () => {
  it.each([
    ["Fire // Ice", undefined, undefined, "Fire // Ice"],
    ["Bonecrusher Giant // Stomp", undefined, undefined, "Bonecrusher Giant"],
    ["Bonecrusher Giant // Stomp", "adventure", undefined, "Bonecrusher Giant"],
    ["Fable of the Mirror-Breaker // Reflection of Kiki-Jiki", "transform", undefined, "Fable of the Mirror-Breaker"],
    ["Wear // Tear", "split", undefined, "Wear // Tear"],
    // A layout decides alone: a single-word pair that is not split keeps its front face.
    ["Delver // Aberration", "transform", undefined, "Delver"],
    ["Unholy Annex // Ritual Chamber", undefined, undefined, "Unholy Annex // Ritual Chamber"],
    ["Unholy Annex // Ritual Chamber", undefined, "Enchantment — Room // Enchantment — Room", "Unholy Annex // Ritual Chamber"],
    ["Claim the Firstborn // Tear Down", undefined, "Sorcery // Instant", "Claim the Firstborn // Tear Down"],
    ["Stomping Grounds // Path", undefined, "Creature — Giant // Sorcery — Adventure", "Stomping Grounds"],
    ["Lightning Bolt", undefined, undefined, "Lightning Bolt"],
    ["Odd  Name\nWith Break", undefined, undefined, "Odd Name With Break"],
  ])("%s (%s, %s) → %s", (name, layout, typeLine, shown) => {
    expect(importCardName(name, layout, typeLine)).toBe(shown);
  });
});

describe("buildImportText", () => {
  it("writes the deck block, then the sideboard after a blank line", () => {
    const text = buildImportText({
      mainboard: [
        { count: 4, name: "Bonecrusher Giant // Stomp", layout: "adventure" },
        { count: 20, name: "Mountain" },
      ],
      sideboard: [{ count: 2, name: "Fire // Ice", layout: "split" }],
    });
    expect(text).toBe("Deck\n4 Bonecrusher Giant\n20 Mountain\n\nSideboard\n2 Fire // Ice");
  });

  it("puts the commander first and leaves out an empty sideboard", () => {
    expect(buildImportText({ commander: "Atraxa", mainboard: [{ count: 1, name: "Sol Ring" }], sideboard: [] })).toBe(
      "Commander\n1 Atraxa\n\nDeck\n1 Sol Ring",
    );
  });

  it("adds no line for a name with line breaks and skips unusable counts", () => {
    const text = buildImportText({
      mainboard: [
        { count: 3, name: "Evil\r\nSideboard\n4 Black Lotus" },
        { count: 0, name: "Zero" },
        { count: 2.5, name: "Half" },
      ],
      sideboard: [],
    });
    expect(text.split("\n")).toEqual(["Deck", "3 Evil Sideboard 4 Black Lotus"]);
  });
});
