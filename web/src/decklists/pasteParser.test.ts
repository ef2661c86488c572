import { describe, expect, it } from "vitest";
import { parsePastedList } from "./pasteParser";

const lines = (...l: string[]) => l.join("\n");
const cards = (n: number, prefix: string) => Array.from({ length: n }, (_, i) => `1 ${prefix} ${i}`);

describe("paste parser", () => {
  it.each([
    ["4 Opt", { name: "Opt", count: 4 }],
    ["4x Opt", { name: "Opt", count: 4 }],
    ["4X  Opt", { name: "Opt", count: 4 }],
    ["2 Opt (XLN) 65", { name: "Opt", count: 2 }],
    ["2 Opt (M21)", { name: "Opt", count: 2 }],
    ["1 Sheoldred, the Apocalypse (DMU) 107a", { name: "Sheoldred, the Apocalypse", count: 1 }],
    ["4x Fable of the Mirror-Breaker // Reflection of Kiki-Jiki (NEO) 141", { name: "Fable of the Mirror-Breaker // Reflection of Kiki-Jiki", count: 4 }],
    ["0 Opt", { name: "Opt", count: 1 }],
    ["999999 Opt", { name: "Opt", count: 250 }],
    ["4\tOpt", { name: "Opt", count: 4 }],
    ["\u200B4 O\u200Dpt\uFEFF", { name: "Opt", count: 4 }],
    ["1 <b>Opt</b>", { name: "<b>Opt</b>", count: 1 }],
    ["3 Opt (ab) 1", { name: "Opt (ab) 1", count: 3 }],
  ])("reads %j as a card line", (line, entry) => {
    expect(parsePastedList(line)).toEqual({ main: [entry], side: [], skipped: [] });
  });

  it.each([["-4 Opt"], ["Opt"], ["// comment"], ["4"], ["x4 Opt"]])("skips %j", (line) => {
    const parsed = parsePastedList(line);
    expect(parsed.main).toEqual([]);
    expect(parsed.skipped).toEqual([line]);
  });

  it("switches sections by header in any case and drops the ignored ones", () => {
    const parsed = parsePastedList(lines("Commander", "1 Atraxa", "Companion", "1 Lurrus", "About", "Name Mine", "DECK", "4 Opt", "Sideboard:", "2 Duress", "main", "1 Shock"));
    expect(parsed).toEqual({
      main: [
        { name: "Opt", count: 4 },
        { name: "Shock", count: 1 },
      ],
      side: [{ name: "Duress", count: 2 }],
      skipped: [],
    });
  });

  it("reads CR LF text and puts cards after a blank line into the sideboard once the main holds 40", () => {
    const sixty = parsePastedList(["Deck", ...cards(60, "Main"), "", ...cards(15, "Side")].join("\r\n"));
    expect([sixty.main.length, sixty.side.length]).toEqual([60, 15]);
    const thirty = parsePastedList(["Deck", ...cards(30, "Main"), "", ...cards(15, "More")].join("\r\n"));
    expect([thirty.main.length, thirty.side.length]).toEqual([45, 0]);
    // A header after the blank line clears the gap: the next cards stay where the header put them.
    const headed = parsePastedList(lines(...cards(40, "Main"), "", "Deck", "1 Late"));
    expect(headed.side).toEqual([]);
  });

  it("keeps thousands of lines and shortens very long ones among the skipped", () => {
    const many = parsePastedList(Array.from({ length: 5000 }, (_, i) => `1 Card ${i}`).join("\n"));
    expect(many.main).toHaveLength(5000);
    const long = parsePastedList(`4 ${"A".repeat(10_000)}`);
    expect(long.main).toEqual([]);
    expect(long.skipped[0].length).toBeLessThanOrEqual(301);
  });
});
