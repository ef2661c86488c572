import { describe, expect, it } from "vitest";
import { fixedMeasure } from "../testing/fakeCanvas";
import { climbRowHeight, cutToWidth, deckColumns, fileSlug, fitSize, fitWrapped, font, matchupRowHeight, tileValueSize, wrapLines } from "./layout";

// Every character is half the font size wide: at 20 px, 10 per character.
const f20 = font(500, 20);

describe("cutting and wrapping", () => {
  it.each([
    ["fits", "abcde", 50, "abcde"],
    ["one too many", "abcdef", 50, "abcd…"],
    ["nothing fits", "abcdef", 5, "…"],
    ["trailing blanks go before the ellipsis", "ab   cdefgh", 60, "ab…"],
    ["a bidi name is cut by characters", "\u202eabcdefgh\u202c", 60, "\u202eabcd…"],
  ])("cuts a text that %s", (_, text, width, expected) => {
    expect(cutToWidth(fixedMeasure, text, f20, width)).toBe(expected);
  });

  it.each([
    ["one line", "Mono Red", 100, 2, ["Mono Red"]],
    ["wraps at spaces", "Azorius Control", 100, 2, ["Azorius", "Control"]],
    ["wraps into what fits", "aa bb cc dd", 50, 3, ["aa bb", "cc dd"]],
    ["cuts the last line of too much text", "aa bb cc dd ee ff", 50, 2, ["aa bb", "cc d…"]],
    ["cuts a word wider than the line", "abcdefghijkl", 50, 2, ["abcd…"]],
    ["keeps nothing of an empty text", "   ", 50, 2, []],
  ])("%s", (_, text, width, lines, expected) => {
    expect(wrapLines(fixedMeasure, text, f20, width, lines)).toEqual(expected);
  });

  it("fits a 500-character name within its lines", () => {
    const lines = wrapLines(fixedMeasure, "word ".repeat(100), f20, 952, 2);
    expect(lines).toHaveLength(2);
    expect(lines.every((l) => fixedMeasure(l, f20) <= 952)).toBe(true);
    expect(lines[1].endsWith("…")).toBe(true);
  });
});

describe("sizes that fit", () => {
  const at = (s: number) => font(800, s);
  it("takes the largest size at which the name wraps into two lines", () => {
    // 20 characters: at 62 px 620 wide, one line of 952.
    expect(fitWrapped(fixedMeasure, "a".repeat(9) + " " + "b".repeat(10), at, 952, 2, 62, 36).size).toBe(62);
    // Four words of 18 characters: two per line only from 50 px down (37 characters, 925 px).
    const long = ["a", "b", "c", "d"].map((c) => c.repeat(18)).join(" ");
    const fitted = fitWrapped(fixedMeasure, long, at, 952, 2, 62, 36);
    expect(fitted.size).toBe(50);
    expect(fitted.lines).toHaveLength(2);
  });

  it("draws a name that needs three lines even at 36 px on two, the second cut", () => {
    const fitted = fitWrapped(fixedMeasure, Array(12).fill("abcdefghij").join(" "), at, 952, 2, 62, 36);
    expect(fitted.size).toBe(36);
    expect(fitted.lines).toHaveLength(2);
    expect(fitted.lines[1].endsWith("…")).toBe(true);
  });

  it.each([
    ["a short value at the height's size", "12–3", 300, 150, 45],
    ["a tall tile caps at 46", "12–3", 300, 400, 46],
    ["a long value shrinks", "Mythic #1200", 300, 200, 42],
    ["never below 26", "x".repeat(60), 300, 200, 26],
  ])("tile value: %s", (_, value, w, h, size) => {
    expect(tileValueSize(fixedMeasure, value, w, h)).toBe(size);
  });

  it("answers the floor of a size that never fits", () => {
    expect(fitSize(fixedMeasure, "x".repeat(100), at, 10, 40, 20)).toBe(20);
  });
});

describe("the deck card's columns", () => {
  it.each([
    ["creatures, spells, lands", [10, 8, 4], 1, 36],
    ["one group", [12], 1, 38],
    ["no cards", [], 0, 60],
    ["a long list", [30, 30, 10], 1, 36],
  ])("%s", (_, rows, split, rowHeight) => {
    const cols = deckColumns(rows.map((r) => ({ rows: r })), 700);
    expect(cols.split).toBe(split);
    expect(cols.rowHeight).toBe(rowHeight);
  });

  it("splits where the columns' rows (headings counted) differ least, the first such split", () => {
    // Left 5 + 1 vs right 2 + 1 + 2 + 1: the split after the first group.
    expect(deckColumns([{ rows: 5 }, { rows: 2 }, { rows: 2 }], 400).split).toBe(1);
    // Two splits differ by one row each way: the first wins.
    expect(deckColumns([{ rows: 3 }, { rows: 1 }, { rows: 3 }], 400).split).toBe(1);
  });

  it("sizes headings, rows and pips from the row height", () => {
    const cols = deckColumns([{ rows: 14 }, { rows: 9 }, { rows: 5 }], 560);
    // The split after Creatures: 15 rows against 16 (two groups) on the right.
    expect(cols.split).toBe(1);
    expect(cols.rowHeight).toBe(Math.floor((1222 - 560) / (16 + 0.72 + 0.3)));
    expect(cols.headingSize).toBe(Math.max(19, Math.round(0.38 * cols.rowHeight)));
    expect(cols.rowSize).toBe(Math.max(22, Math.round(0.48 * cols.rowHeight)));
    expect(cols.pipRadius).toBe(Math.max(6, Math.round(0.13 * cols.rowHeight)));
  });
});

describe("rows and file names", () => {
  it.each([
    [600, 3, 96],
    [600, 8, 75],
    [600, 40, 46],
  ])("the matchups rows of %d px for %d rows are %d high", (space, rows, h) => {
    expect(matchupRowHeight(space, rows)).toBe(h);
  });

  it("shares the climb card's panel between its deck rows, at most 62 each", () => {
    expect(climbRowHeight(260, 3)).toBe(62);
    expect(climbRowHeight(160, 3)).toBe(32);
  });

  it.each([
    ["Mono Red Aggro", "mono-red-aggro"],
    ["  --Izzet  Phoenix!!", "izzet-phoenix"],
    ["", "deck"],
    ["日本語", "deck"],
    ["<b>Deck</b> & #1", "b-deck-b-1"],
    ["a".repeat(39) + " bcd", "a".repeat(39)],
    ["x".repeat(500), "x".repeat(40)],
  ])("the file name part of %j is %j", (name, slug) => {
    expect(fileSlug(name)).toBe(slug);
  });
});
