import { describe, expect, it } from "vitest";
import { isLandName } from "./landNames";

describe("isLandName", () => {
  it.each([
    ["Plains", true],
    ["snow-covered island", true],
    ["Wastes", true],
    ["Island of the Damned", true],
    ["Hengegate Pathway", true],
    ["Pathway Arrows", false],
    ["Restless Cottage", true],
    ["Cottage Restless", false],
    ["Starting Town", true],
    ["Meticulous Archive", true],
    ["Blood Crypt", true],
    ["Shivan Reef", true],
    ["Den of the Bugbear", true],
    ["Lightning Helix", false],
    ["Fable of the Mirror-Breaker // Reflection of Kiki-Jiki", false],
    ["SCALDING TARN", true],
    ["Hallowed Fountain", true],
    ["Riverpyre Verge", true],
    ["Llanowar Elves", false],
    ["Sheoldred, the Apocalypse", false],
    ["", false],
  ])("%s → %s", (name, land) => {
    expect(isLandName(name)).toBe(land);
  });

  it("answers false for anything that is no text", () => {
    expect([undefined, null, 4, {}].map(isLandName)).toEqual([false, false, false, false]);
  });
});
