import { describe, expect, it } from "vitest";
import type { DeckCard } from "../../meta/bundleTypes";
import type { Rotation, StandardSet } from "../../meta/setsReader";
import { aDeck as deck } from "../../testing/decks";
import { aMatch } from "../../testing/matches";
import {
  arsenalAtRisk,
  banList,
  banTooltip,
  exitLabel,
  exitSortKey,
  leavingText,
  legalSetsText,
  listingMessage,
  nextRotation,
  NO_EXIT_KEY,
  pickTab,
  rotationRoster,
  rotationSummary,
  type HubTab,
} from "./formatHubModel";

const card = (name: string, count = 4): DeckCard => ({ name, count });

function aSet(code: string, exit: Partial<Pick<StandardSet, "exitDate" | "exitRough">> = {}): StandardSet {
  return { code, name: code.toUpperCase(), exitDate: null, exitRough: "", cardCount: 280, ...exit };
}

const rotation = (cardNames: string[], nextDate: string | null = "2027-01-20", roughLabel = "Q1 2027"): Rotation => ({
  nextDate,
  roughLabel,
  setCodes: [],
  cardNames,
});

describe("exit sort key", () => {
  it.each([
    ["an exit date reads as its digits", { exitDate: "2027-01-15" }, 20270115],
    ["an exit date wins over a rough label", { exitDate: "2027-01-15", exitRough: "Q4 2026" }, 20270115],
    ["a rough quarter", { exitRough: "Q1 2027" }, 20270300],
    ["a later quarter", { exitRough: "Q3 2027" }, 20270900],
    ["blanks around and between", { exitRough: "  Q2   2028 " }, 20280600],
    ["an impossible date falls to the rough label", { exitDate: "2026-02-30", exitRough: "Q1 2027" }, 20270300],
    ["a date not in year-month-day form makes no key of its digits", { exitDate: "2027/01/15" }, NO_EXIT_KEY],
    ["a short date makes no key", { exitDate: "2027-1-5" }, NO_EXIT_KEY],
    ["a fifth quarter", { exitRough: "Q5 2027" }, NO_EXIT_KEY],
    ["a rough label in words", { exitRough: "Early 2027" }, NO_EXIT_KEY],
    ["a two-digit year", { exitRough: "Q1 27" }, NO_EXIT_KEY],
    ["a quarter with more after it", { exitRough: "Q1 2027 or later" }, NO_EXIT_KEY],
    ["nothing known", {}, NO_EXIT_KEY],
  ])("%s", (_what, exit, key) => {
    expect(exitSortKey(aSet("x", exit))).toBe(key);
  });

  it("puts a dated exit before the quarter's end and after the quarter before", () => {
    const march = exitSortKey(aSet("a", { exitDate: "2027-03-15" }));
    expect(exitSortKey(aSet("b", { exitRough: "Q1 2027" }))).toBeLessThan(march);
    expect(exitSortKey(aSet("c", { exitRough: "Q2 2027" }))).toBeGreaterThan(march);
  });
});

describe("exit label", () => {
  it.each([
    [{ exitDate: "2027-01-15", exitRough: "Q1 2027" }, "Jan 15, 2027"],
    [{ exitDate: "2027-02-30", exitRough: "Q1 2027" }, "Q1 2027"],
    [{ exitRough: "  " }, "TBA"],
    [{}, "TBA"],
  ])("%j reads %s", (exit, label) => {
    expect(exitLabel(aSet("x", exit), "en-US")).toBe(label);
  });
});

describe("next rotation", () => {
  it("takes the sets with the smallest key, with their label and the counts of the text", () => {
    const sets = [
      ...["a", "b", "c", "d", "e", "f", "g"].map((code) => aSet(code, { exitRough: "Q1 2027" })),
      aSet("h", { exitRough: "Q1 2028" }),
      aSet("i", { exitRough: "Q1 2028" }),
    ];
    const next = nextRotation(sets)!;
    expect([...next.codes]).toEqual(["a", "b", "c", "d", "e", "f", "g"]);
    expect(next.label).toBe("Q1 2027");
    expect(`next rotation ${next.label} ${leavingText(next.sets.length, 1642)}`).toBe("next rotation Q1 2027 (7 sets leave, 1642 cards)");
  });

  it("has none when no set says when it leaves", () => {
    expect(nextRotation([aSet("a"), aSet("b", { exitRough: "someday" })])).toBeUndefined();
    expect(nextRotation([])).toBeUndefined();
  });

  it.each([
    [1, 0, "(1 set leaves)"],
    [2, 12, "(2 sets leave, 12 cards)"],
    [1, 1, "(1 set leaves, 1 card)"],
  ])("%i sets and %i cards read %s", (sets, cards, text) => {
    expect(leavingText(sets, cards)).toBe(text);
  });

  it.each([
    [1, "1 set is Standard-legal right now"],
    [4, "4 sets are Standard-legal right now"],
    [0, "0 sets are Standard-legal right now"],
  ])("%i legal sets read %s", (n, text) => {
    const { count, rest } = legalSetsText(n);
    expect(count + rest).toBe(text);
  });
});

describe("tab choice", () => {
  const both: HubTab[] = ["standard", "pioneer"];
  it.each([
    [null, both, "standard"],
    ["standard", both, "standard"],
    ["pioneer", both, "pioneer"],
    ["modern", both, "standard"],
    [null, ["pioneer"], "pioneer"],
    ["standard", ["pioneer"], "pioneer"],
    ["pioneer", ["standard"], "standard"],
    [null, [], undefined],
  ] as const)("asked %s with %j shows %s", (asked, tabs, shown) => {
    expect(pickTab(asked, tabs)).toBe(shown);
  });
});

describe("decks at rotation", () => {
  const leaving = rotation(["old card a", "old card b", "old card c", "front // back", "old card d", "old card e"]);
  const board = [
    deck("one", { rank: 1, mainboard: [card("Old Card A"), card("Plains", 20)] }),
    deck("two", { rank: 2, mainboard: [card("Old Card A"), card("Old Card B", 2), card("Front // Back")], sideboard: [card("Old Card A", 1)] }),
    deck("three", { rank: 3, mainboard: [card("Fresh Card")] }),
    deck("four", { mainboard: [card("Old Card C"), card("Old Card D"), card("Old Card E")] }),
    deck("five", { rank: 5, mainboard: [card("Old Card B")] }),
  ];

  it("lists hit decks by cards lost, then rank with a missing rank last", () => {
    const roster = rotationRoster(board, leaving);
    expect(roster.map((d) => [d.deckId, d.cardsLost])).toEqual([
      ["two", 4],
      ["four", 3],
      ["one", 1],
      ["five", 1],
    ]);
  });

  it("names a card kept in both boards once among the samples", () => {
    const two = rotationRoster(board, leaving).find((d) => d.deckId === "two")!;
    expect(two.sampleNames).toEqual(["Front // Back", "Old Card A", "Old Card B"]);
  });

  it("is empty without a rotation that names cards", () => {
    expect(rotationRoster(board, rotation([]))).toEqual([]);
    expect(rotationRoster(board, undefined)).toEqual([]);
  });
});

describe("rotation notice", () => {
  const roster = rotationRoster([deck("d", { name: "Hit Deck", rank: 1, mainboard: [card("Old")] })], rotation(["old"]));
  it.each([
    ["45 days out", 45, true],
    ["on the day", 0, true],
    ["50 days out", 50, false],
    ["after the date", -1, false],
    ["without a date", undefined, false],
  ])("%s: shown %s", (_what, days, shown) => {
    expect(rotationSummary(rotation(["old"]), roster, days, "en-US") !== undefined).toBe(shown);
  });

  it("heads with the date, counts the cards and names the most exposed decks", () => {
    expect(rotationSummary(rotation(["old", "older"]), roster, 10, "en-US")).toEqual({ days: 10, heading: "Jan 20, 2027", cardCount: 2, mostExposed: ["Hit Deck"] });
  });

  it.each([
    ["en", "Soon"],
    ["de", "Bald"],
  ])("heads a rotation without a readable date or label in %s with %s", (locale, heading) => {
    expect(rotationSummary(rotation(["old"], "soon-ish", " "), roster, 10, locale)?.heading).toBe(heading);
  });

  it("needs a hit deck or rotation cards", () => {
    expect(rotationSummary(rotation([]), [], 10)).toBeUndefined();
    expect(rotationSummary(rotation(["old"]), [], 10)?.cardCount).toBe(1);
  });
});

describe("arsenal at risk", () => {
  const leaving = rotation(["old card a", "old card b", "old card c", "old card d", "old card e"]);
  const board = [
    deck("izzet", { name: "Izzet Prowess", archetype: "Izzet Tempo", mainboard: [card("Old Card A"), card("Old Card B"), card("Fresh")], sideboard: [card("Old Card A")] }),
    deck("golgari", { name: "Golgari Midrange", mainboard: [card("Old Card C"), card("Old Card D"), card("Old Card E"), card("Old Card A"), card("Old Card B")] }),
    deck("boros", { name: "Boros Fresh", mainboard: [card("Fresh")] }),
  ];

  it("names a renamed deck after its newest match and joins that name", () => {
    // Newest first, as the tracker lists them: the deck was "Brew v1" before it became "Izzet Prowess".
    const matches = [
      aMatch({ deckId: "deck-1", deckName: "Izzet Prowess", startedAt: 3_000 }),
      aMatch({ deckId: "deck-1", deckName: "  ", startedAt: 2_500 }),
      aMatch({ deckId: "deck-1", deckName: "Brew v1", startedAt: 2_000 }),
      aMatch({ deckId: "deck-1", startedAt: 1_000 }),
    ];
    expect(arsenalAtRisk(matches, board, leaving)).toEqual([{ key: "deck-1", name: "Izzet Prowess", games: 4, cardsAtRisk: 2, samples: ["Old Card A", "Old Card B"] }]);
  });

  it("takes the newest name whatever order the list has", () => {
    const matches = [aMatch({ deckId: "d", deckName: "Brew v1", startedAt: 1_000 }), aMatch({ deckId: "d", deckName: "izzet tempo", startedAt: 5_000 })];
    expect(arsenalAtRisk(matches, board, leaving).map((d) => d.name)).toEqual(["izzet tempo"]);
  });

  it("joins by archetype in any case, keeps only hit decks, and sorts by cards then games", () => {
    const matches = [
      ...Array.from({ length: 3 }, () => aMatch({ deckId: "a", deckName: "IZZET TEMPO" })),
      ...Array.from({ length: 5 }, () => aMatch({ deckId: "b", deckName: "Izzet Prowess" })),
      aMatch({ deckId: "c", deckName: "Golgari Midrange" }),
      aMatch({ deckId: "d", deckName: "Boros Fresh" }),
      aMatch({ deckId: "e", deckName: "Homebrew" }),
    ];
    const rows = arsenalAtRisk(matches, board, leaving);
    expect(rows.map((d) => [d.key, d.cardsAtRisk, d.games])).toEqual([
      ["c", 5, 1],
      ["b", 2, 5],
      ["a", 2, 3],
    ]);
    expect(rows[0].samples).toEqual(["Old Card C", "Old Card D", "Old Card E", "Old Card A"]);
  });

  it("groups by the tracker's deck key and leaves unnamed decks out", () => {
    const matches = [
      aMatch({ deckId: "d1", deckName: "Izzet Prowess" }),
      aMatch({ deckId: "d1", deckName: "Izzet Prowess", deckHash: "h1" }),
      aMatch({ deckName: "Izzet Prowess", deckHash: "h1" }),
      aMatch({ deckHash: "h2" }),
      aMatch({}),
    ];
    expect(arsenalAtRisk(matches, board, leaving).map((d) => [d.key, d.games])).toEqual([
      ["d1", 2],
      ["Izzet Prowess", 1],
    ]);
  });

  it("is empty without a rotation list or a board", () => {
    const matches = [aMatch({ deckId: "b", deckName: "Izzet Prowess" })];
    expect(arsenalAtRisk(matches, board, rotation([]))).toEqual([]);
    expect(arsenalAtRisk(matches, [], leaving)).toEqual([]);
  });
});

describe("ban list", () => {
  it("counts a card once whatever its case or blanks, and skips blank names", () => {
    const bans = banList([
      { name: "Up the Beanstalk", setCode: "woe", reason: "Card advantage" },
      { name: "  up  the BEANSTALK ", setCode: "woe" },
      { name: "Up the Beanstalk", setCode: "woe" },
      { name: "   ", setCode: "x" },
      { name: "", setCode: "x" },
      { name: "Monstrous Rage", setCode: "fdn" },
    ]);
    expect(bans.map((b) => b.name)).toEqual(["Up the Beanstalk", "Monstrous Rage"]);
    expect(bans[0].reason).toBe("Card advantage");
    expect(banList(undefined)).toEqual([]);
  });

  it.each([
    [{ name: "Card", setCode: "x", reason: "Too strong" }, "Card — banned\n\nToo strong\nClick for Scryfall · shift-click for meta"],
    [{ name: "Card", setCode: "x" }, "Card — banned\nClick for Scryfall · shift-click for meta"],
  ])("tooltip of %j", (ban, tooltip) => {
    expect(banTooltip(ban)).toBe(tooltip);
  });

  it.each([
    [0, "“Card” is not on today’s meta board."],
    [1, "Card: 1 listing — opening top deck."],
    [3, "Card: 3 listings — opening top deck."],
  ])("%i listings read %s", (n, text) => {
    const listings = Array.from({ length: n }, () => ({ formatId: "standard", formatName: "Standard", mode: "bo1", deckId: "d", deckName: "D", rank: 1, cardName: "Card", board: "main" as const, count: 1 }));
    expect(listingMessage("Card", listings)).toBe(text);
  });
});
