import { describe, expect, it } from "vitest";
import { displayCardName, importText, normalizeImportText } from "./importText";

describe("two-faced names", () => {
  it.each([
    ["Fire // Ice", {}, "Fire // Ice"],
    ["Fable of the Mirror-Breaker // Reflection of Kiki-Jiki", {}, "Fable of the Mirror-Breaker"],
    ["Bonecrusher Giant // Stomp", { typeLine: "Creature — Giant // Instant — Adventure" }, "Bonecrusher Giant"],
    ["Bonecrusher Giant // Stomp", {}, "Bonecrusher Giant"],
    ["Claim // Fame", {}, "Claim // Fame"],
    ["Commit // Memory", { typeLine: "Instant // Sorcery — Aftermath" }, "Commit // Memory"],
    ["Invasion of Zendikar // Awakened Skyclave", { layout: "transform" }, "Invasion of Zendikar"],
    ["Wear // Tear", { layout: "split" }, "Wear // Tear"],
    ["Wear // Tear", { layout: "modal_dfc" }, "Wear"],
    ["Unholy Annex // Ritual Chamber", { typeLine: "Enchantment — Room // Enchantment — Room" }, "Unholy Annex // Ritual Chamber"],
    ["Glassworks // Shattered Yard", {}, "Glassworks // Shattered Yard"],
    ["Delver of Secrets // Insectile Aberration", { typeLine: "Creature — Human Wizard // Creature — Human Insect" }, "Delver of Secrets"],
    ["Brazen Borrower // Petty Theft", { typeLine: "Creature — Faerie Rogue // Instant — Adventure" }, "Brazen Borrower"],
    ["Opt", {}, "Opt"],
    ["Front  // Back", { layout: "transform" }, "Front"],
    ["Bonecrusher Giant // Stomp", { layout: "adventure" }, "Bonecrusher Giant"],
    ["Fable of the Mirror-Breaker // Reflection of Kiki-Jiki", { layout: "transform" }, "Fable of the Mirror-Breaker"],
    // A layout decides alone: a single-word pair that is not split keeps its front face.
    ["Delver // Aberration", { layout: "transform" }, "Delver"],
    ["Unholy Annex // Ritual Chamber", {}, "Unholy Annex // Ritual Chamber"],
    ["Claim the Firstborn // Tear Down", { typeLine: "Sorcery // Instant" }, "Claim the Firstborn // Tear Down"],
    ["Stomping Grounds // Path", { typeLine: "Creature — Giant // Sorcery — Adventure" }, "Stomping Grounds"],
    ["Lightning Bolt", {}, "Lightning Bolt"],
    ["Odd  Name\nWith Break", {}, "Odd Name With Break"],
  ])("%s with %j is written %s", (name, facts, shown) => {
    expect(displayCardName(name, facts)).toBe(shown);
  });
});

describe("import text", () => {
  it("writes the commander, the deck and the sideboard sections", () => {
    expect(
      importText({
        commander: "Atraxa, Grand Unifier",
        main: [
          { count: 4, name: "Fable of the Mirror-Breaker // Reflection of Kiki-Jiki" },
          { count: 2, name: "Fire // Ice" },
        ],
        side: [{ count: 1, name: "Duress" }],
      }),
    ).toBe("Commander\n1 Atraxa, Grand Unifier\n\nDeck\n4 Fable of the Mirror-Breaker\n2 Fire // Ice\n\nSideboard\n1 Duress");
    expect(importText({ main: [{ count: 1, name: "Opt" }], side: [] })).toBe("Deck\n1 Opt");
  });

  it("takes the layout an entry carries, and leaves out an empty sideboard", () => {
    const text = importText({
      main: [
        { count: 4, name: "Bonecrusher Giant // Stomp", layout: "adventure" },
        { count: 20, name: "Mountain" },
      ],
      side: [{ count: 2, name: "Fire // Ice", layout: "split" }],
    });
    expect(text).toBe("Deck\n4 Bonecrusher Giant\n20 Mountain\n\nSideboard\n2 Fire // Ice");
    expect(importText({ commander: "Atraxa", main: [{ count: 1, name: "Sol Ring" }], side: [] })).toBe(
      "Commander\n1 Atraxa\n\nDeck\n1 Sol Ring",
    );
  });

  it("prefers an entry's own facts over looked-up ones", () => {
    const factsOf = () => ({ layout: "split" });
    expect(importText({ main: [{ count: 1, name: "Wear // Tear", layout: "modal_dfc" }, { count: 1, name: "Fire // Ice" }], side: [] }, factsOf)).toBe(
      "Deck\n1 Wear\n1 Fire // Ice",
    );
  });

  it("adds no line for a name with line breaks and skips unusable counts", () => {
    const text = importText({
      main: [
        { count: 3, name: "Evil\r\nSideboard\n4 Black Lotus" },
        { count: 0, name: "Zero" },
        { count: 2.5, name: "Half" },
      ],
      side: [{ count: -1, name: "Negative" }],
    });
    expect(text.split("\n")).toEqual(["Deck", "3 Evil Sideboard 4 Black Lotus"]);
  });

  it("normalises the card lines of a text and leaves the others", () => {
    expect(normalizeImportText("Deck\n4 Fable of the Mirror-Breaker // Reflection of Kiki-Jiki\n\nSideboard\n1 Fire // Ice")).toBe(
      "Deck\n4 Fable of the Mirror-Breaker\n\nSideboard\n1 Fire // Ice",
    );
  });
});
