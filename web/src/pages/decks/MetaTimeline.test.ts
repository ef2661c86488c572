import { describe, expect, it } from "vitest";
import { signedDelta, visibleMovers } from "./MetaTimeline";

describe("movers line", () => {
  it.each([
    ["a rise", 2.34, "+2.3pp"],
    ["a fall", -1.25, "-1.3pp"],
    ["a change that prints as +0.1", 0.06, "+0.1pp"],
    ["a change that prints as -0.1", -0.07, "-0.1pp"],
    ["no change", 0, null],
    ["a rise that rounds to nothing", 0.04, null],
    ["a fall that rounds to nothing", -0.03, null],
    ["a broken figure", Number.NaN, null],
  ])("%s", (_name, delta, shown) => {
    const movers = visibleMovers([{ archetype: "Deck", delta }]);
    expect(movers.length > 0 ? signedDelta(movers[0].delta) : null).toBe(shown);
  });

  it("keeps the order of the movers it keeps", () => {
    const movers = [{ archetype: "A", delta: -3 }, { archetype: "B", delta: 0.01 }, { archetype: "C", delta: 1.2 }];
    expect(visibleMovers(movers).map((m) => m.archetype)).toEqual(["A", "C"]);
  });
});
