import { describe, expect, it } from "vitest";
import { paletteBundle } from "../testing/paletteBundle";
import type { MetaBundle } from "./bundleTypes";
import { metaListingsForCard } from "./cardIndex";

const onBoards = paletteBundle({
  "pio-bo1-4": { name: "Lotus Field", format: "pioneer", mode: "bo1", rank: 4, main: [[4, "Up the Beanstalk"]] },
  "std-bo3-2": { name: "Simic Ramp", format: "standard", mode: "bo3", rank: 2, main: [[4, "Up the Beanstalk"]] },
  "std-bo1-5": { name: "Domain", format: "standard", mode: "bo1", rank: 5, side: [[2, "Up the Beanstalk"]], main: [[4, "Leyline Binding"]] },
  "std-bo1-1": { name: "Esper Pixie", format: "standard", mode: "bo1", rank: 1, main: [[4, "Up the Beanstalk"], [4, "Fable of the Mirror-Breaker // Reflection of Kiki-Jiki"]] },
  "std-bo1-off": { name: "Ladder Brew", format: "standard", mode: "bo1", main: [[3, "Only Off Meta"]] },
});

// The last deck taken off the Standard Bo1 board: the feed keeps it beyond the board.
const bundle: MetaBundle = {
  ...onBoards,
  formats: onBoards.formats.map((f) => (f.id === "standard" ? { ...f, bo1DeckIds: f.bo1DeckIds.filter((id) => id !== "std-bo1-off") } : f)),
};

const decksOf = (name: string) => metaListingsForCard(bundle, name).map((o) => o.deckId);

describe("meta listings of a card", () => {
  it("finds the exact name, first by format, mode and rank", () => {
    expect(decksOf("Up the Beanstalk")).toEqual(["pio-bo1-4", "std-bo1-1", "std-bo1-5", "std-bo3-2"]);
  });

  it.each([
    ["case and blanks around", "  UP THE beanstalk "],
    ["runs of blanks inside", "Up   the Beanstalk"],
  ])("reads the name in any case: %s", (_what, name) => {
    expect(decksOf(name)).toEqual(["pio-bo1-4", "std-bo1-1", "std-bo1-5", "std-bo3-2"]);
  });

  it("falls back to a card whose name holds the name, or is held in it", () => {
    expect(metaListingsForCard(bundle, "Fable of the Mirror-Breaker")[0]?.cardName).toBe("Fable of the Mirror-Breaker // Reflection of Kiki-Jiki");
    expect(metaListingsForCard(bundle, "Leyline Binding (showcase)")[0]?.deckId).toBe("std-bo1-5");
  });

  it("counts a deck beyond the board", () => {
    expect(decksOf("Only Off Meta")).toEqual(["std-bo1-off"]);
  });

  it.each([
    ["an unknown card", "Nothing Like It"],
    ["a blank name", "   "],
    ["an empty name", ""],
  ])("finds nothing for %s", (_what, name) => {
    expect(metaListingsForCard(bundle, name)).toEqual([]);
  });
});
