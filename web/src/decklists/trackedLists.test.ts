import { describe, expect, it } from "vitest";
import { aMatch } from "../testing/matches";
import { buildDeckLibraryExport } from "../tracker/deckLibrary";
import { costColor, groupTrackedMain, trackedListText, type ListCard } from "./trackedLists";
import { deckRows, rowGroups, rowKind, stackColumns, viewImportText } from "./decklistRows";
import { curveCounts } from "./ManaCurve";

const cards = new Map<number, ListCard>([
  [1, { name: "Monastery Swiftspear", typeLine: "Creature — Human Monk", manaCost: "{R}", cmc: 1 }],
  [2, { name: "Lightning Strike", typeLine: "Instant", manaCost: "{1}{R}", cmc: 2 }],
  [3, { name: "Mountain", typeLine: "Basic Land — Mountain", cmc: 0 }],
  [4, { name: "Fable of the Mirror-Breaker // Reflection of Kiki-Jiki", typeLine: "Enchantment — Saga // Enchantment Creature — Goblin Shaman", manaCost: "{2}{R}", cmc: 3 }],
  [5, { name: "Duress", typeLine: "Sorcery", manaCost: "{B}", cmc: 1 }],
  [6, { name: "Fire // Ice", typeLine: "Instant // Instant", manaCost: "{1}{R} // {1}{U}", cmc: 4 }],
  [7, { name: "Sheoldred", typeLine: "Legendary Creature — Phyrexian Praetor", manaCost: "{2}{B}{B}", cmc: 4 }],
  [8, { name: "Ulamog", typeLine: "Legendary Creature — Eldrazi", manaCost: "{10}", cmc: 10 }],
  [9, { name: "Wasteland Scout", isLand: true }],
  [10, { name: "Ornithopter", typeLine: "Artifact Creature — Thopter", manaCost: "{0}", cmc: 0 }],
]);

describe("tracked lists", () => {
  it.each([
    ["{R}", "r"],
    ["{2}{B}{B}", "b"],
    ["{1}{R} // {1}{U}", "multi"],
    ["{W/U}", "multi"],
    ["{10}", "c"],
    [undefined, "c"],
  ])("colours %s as %s", (cost, colour) => expect(costColor(cost)).toBe(colour));

  it("groups the main into creatures, spells and lands by mana value then name, unresolved ids as spells", () => {
    const g = groupTrackedMain([3, 1, 1, 2, 4, 99, 3, Number.NaN as number], [5, 5], cards);
    expect(g.groups.map((x) => [x.label, x.rows.map((r) => `${r.qty} ${r.name}`)])).toEqual([
      ["Creatures", ["2 Monastery Swiftspear", "1 Fable of the Mirror-Breaker // Reflection of Kiki-Jiki"]],
      ["Spells", ["1 Lightning Strike", "1 Card 99"]],
      ["Lands", ["2 Mountain"]],
    ]);
    expect([g.total, g.sideboard, g.unresolved]).toEqual([7, 2, 1]);
    expect(g.groups[1].rows[1]).toMatchObject({ id: 99, cmc: null, color: "c", unresolved: true });
  });

  it("writes the import text of the named cards and counts the rest", () => {
    const t = trackedListText([1, 1, 4, 6, 3, 99], [7, 5, 5, 98], cards);
    expect(t.text).toBe("Deck\n2 Monastery Swiftspear\n1 Fable of the Mirror-Breaker\n1 Fire // Ice\n1 Mountain\n\nSideboard\n2 Duress\n1 Sheoldred");
    expect([t.unresolved, t.main, t.side]).toEqual([2, 6, 4]);
    expect(trackedListText([99], [], cards)).toEqual({ text: "", unresolved: 1, main: 1, side: 0 });
  });
});

describe("decklist view rows", () => {
  it.each([
    [cards.get(3), "land"],
    [cards.get(9), "land"],
    [cards.get(4), "creature"],
    [{ name: "Karn", typeLine: "Legendary Planeswalker — Karn" }, "planeswalker"],
    [{ name: "Artifact Creature", typeLine: "Artifact Creature — Golem" }, "creature"],
    [{ name: "Odd", typeLine: "Kindred Tribal" }, "other"],
    [undefined, "other"],
  ])("kinds %j as %s", (card, kind) => expect(rowKind(card)).toBe(kind));

  it("stacks the spells by mana value 0-7+, then the unknown ones, then lands, then the sideboard", () => {
    const main = deckRows([1, 2, 3, 3, 8, 7, 99], cards);
    const side = deckRows([5], cards);
    expect(stackColumns(main, side).map((c) => [c.label, c.count])).toEqual([
      ["1", 1],
      ["2", 1],
      ["4", 1],
      ["7+", 1],
      ["?", 1],
      ["Lands", 2],
      ["SB", 1],
    ]);
    // An unnamed card sits apart, not among the zeros, and counts nowhere in the curve; a real 0 does.
    expect(stackColumns(main, side)[4].rows.map((r) => r.id)).toEqual([99]);
    expect(curveCounts(main)).toEqual([0, 1, 1, 0, 1, 0, 0, 1]);
    const withZero = deckRows([10, 99], cards);
    expect(stackColumns(withZero, []).map((c) => [c.label, c.rows.map((r) => r.id)])).toEqual([
      ["0", [10]],
      ["?", [99]],
    ]);
    expect(curveCounts(withZero)).toEqual([1, 0, 0, 0, 0, 0, 0, 0]);
    expect(rowGroups(main).map((g) => g.label)).toEqual(["Creatures", "Instants", "Other", "Lands"]);
    expect(viewImportText(main, side)).toBe("Deck\n1 Monastery Swiftspear\n1 Sheoldred\n1 Ulamog\n1 Lightning Strike\n1 Card #99\n2 Mountain\n\nSideboard\n1 Duress");
  });
});

describe("decklist library export with tracked list text", () => {
  it("holds back a deck with a card no source knows and writes the others", async () => {
    const decks = [
      { name: "Red", format: "standard", matches: [aMatch({ deckMain: [1, 1, 3], deckSide: [5] })] },
      { name: "Mystery", format: "historic", matches: [aMatch({ deckMain: [1, 4242] })] },
    ];
    const result = await buildDeckLibraryExport(decks, new Map(), {
      resolve: async () => ({ cards: new Map([...cards].map(([id, c]) => [id, { grpId: id, ...c }])), unavailable: false }),
      textOf: trackedListText,
    });
    expect(result.entries).toEqual([{ name: "Red", format: "Standard", text: "Deck\n2 Monastery Swiftspear\n1 Mountain\n\nSideboard\n1 Duress" }]);
    expect([result.unresolved, result.missing]).toEqual([1, 0]);
  });
});
