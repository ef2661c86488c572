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

  it("normalises the card lines of a text and leaves the others", () => {
    expect(normalizeImportText("Deck\n4 Fable of the Mirror-Breaker // Reflection of Kiki-Jiki\n\nSideboard\n1 Fire // Ice")).toBe(
      "Deck\n4 Fable of the Mirror-Breaker\n\nSideboard\n1 Fire // Ice",
    );
  });
});
