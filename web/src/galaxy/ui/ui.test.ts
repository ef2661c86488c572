// The interface's rules that need no page: texts, chips, scale, placements and the colour pie.
import { describe, expect, it } from "vitest";
import { initialState } from "../app/store";
import { fitLabel } from "../scene/labelText";
import { formatsOf, printingChips, priceText } from "./cardPanel";
import { countText } from "./commandBar";
import { setRowMatches, setsCountText } from "./filtersPanel";
import { wedges } from "./minimap";
import { moveHandle } from "./rangeControl";
import { placeTip } from "./tips";
import { placeTourCard } from "./tour";
import { uiScale } from "./uiScale";

describe("command bar count", () => {
  const state = (matchCount: number, deck: number[], lit: number[]) => ({ ...initialState(), matchCount, filter: { ...initialState().filter, oracles: new Set(deck) }, highlightOracles: new Set(lit) });
  it.each([
    ["plain", state(1234, [], []), false, "1,234 of 118,276 stars visible"],
    ["plain, narrow", state(1234, [], []), true, "1,234 / 118,276"],
    ["a linked deck", state(60, [1, 2, 3], [1, 2, 3]), false, "60 of 118,276 stars visible · 3-card deck"],
    ["a linked deck, narrow", state(60, [1, 2, 3], [1, 2, 3]), true, "60 / 118,276 · 3 deck"],
    ["a highlight", state(118276, [], [4, 5]), false, "118,276 of 118,276 stars visible · 2 highlighted"],
    ["a highlight, narrow", state(118276, [], [4, 5]), true, "118,276 / 118,276 · 2 lit"],
  ])("%s", (_, s, narrow, text) => {
    expect(countText(s, 118276, narrow)).toBe(text);
  });
});

describe("printing chips", () => {
  const forty = Array.from({ length: 40 }, (_, k) => 100 + k);
  it.each([
    ["the current one far down the list is the 16th chip", forty, 129, false, [...forty.slice(0, 15), 129], 24],
    ["the current one among the first 16", forty, 103, false, forty.slice(0, 16), 24],
    ["all of them once revealed", forty, 129, true, forty, 0],
    ["a short list whole", forty.slice(0, 5), 101, false, forty.slice(0, 5), 0],
  ])("%s", (_, all, current, revealed, shown, more) => {
    expect(printingChips(all, current, revealed)).toEqual({ shown, more });
  });
});

describe("card facts", () => {
  it.each([
    [12.5, "$12.50"],
    [0.004, "$0.00"],
    [0, null],
    [NaN, null],
  ])("price %f reads %s", (price, text) => {
    expect(priceText(price)).toBe(text);
  });

  it("names the formats of a legality mask in bit order", () => {
    expect(formatsOf(1 | 4 | 32)).toEqual(["standard", "modern", "commander"]);
  });
});

describe("interface scale", () => {
  it.each([
    [1600, 950, 1],
    [1280, 800, 0.85],
    [1920, 1080, 1.1368421052631579],
    [3840, 2160, 1.25],
    [700, 500, 0.85],
  ])("%i × %i zooms %f", (w, hh, scale) => {
    expect(uiScale(w, hh)).toBeCloseTo(scale, 9);
  });
});

describe("filters", () => {
  it.each([
    [0, "All sets"],
    [1, "1 set selected"],
    [12, "12 sets selected"],
  ])("%i chosen sets read %s", (n, text) => {
    expect(setsCountText(n)).toBe(text);
  });

  it.each([
    ["khm", "Kaldheim", "KH", true],
    ["khm", "Kaldheim", "dhe", true],
    ["khm", "Kaldheim", "zen", false],
    ["khm", "Kaldheim", "  ", true],
  ])("set %s %s for %j shows: %s", (code, name, text, shown) => {
    expect(setRowMatches(code, name, text)).toBe(shown);
  });

  it.each([
    [[1993, 2030], 0, 2000, [2000, 2030]],
    [[1993, 2000], 0, 2010, [2000, 2000]],
    [[2000, 2010], 1, 1995, [2000, 2000]],
  ] as const)("a handle of %j moved (%i to %i) stops at the other: %j", (pair, which, value, next) => {
    expect(moveHandle(pair, which, value)).toEqual(next);
  });
});

describe("colour pie", () => {
  it("centres each wedge on its arm, reaching halfway to its neighbours", () => {
    const step = (2 * Math.PI) / 5;
    const even = wedges(initialState().armAngles);
    for (const w of even) {
      expect(w.to - w.from).toBeCloseTo(step, 9);
      expect((w.from + w.to) / 2).toBeCloseTo(w.centre, 9);
    }
    const bent = wedges({ W: 0, U: 1, B: 2, R: 4, G: 5 });
    const u = bent.find((w) => w.colour === "U")!;
    expect([u.from, u.to]).toEqual([0.5, 1.5]);
    const w = bent.find((x) => x.colour === "W")!;
    expect(w.from).toBeCloseTo(-(2 * Math.PI - 5) / 2, 9);
    expect(w.to).toBeCloseTo(0.5, 9);
  });
});

describe("placements", () => {
  it.each([
    ["below the spotlight", { left: 500, top: 10, width: 200, height: 40 }, { left: 390, top: 62, where: "below" }],
    ["above when there is no room below", { left: 500, top: 700, width: 200, height: 60 }, { left: 390, top: 488, where: "above" }],
    ["centred when neither fits", { left: 0, top: 100, width: 1200, height: 600 }, { left: 400, top: 300, where: "centre" }],
    ["kept 20 px from the edge", { left: 1150, top: 10, width: 100, height: 40 }, { left: 780, top: 62, where: "below" }],
    ["centred without a target", null, { left: 400, top: 300, where: "centre" }],
  ])("a tour card goes %s", (_, spot, at) => {
    expect(placeTourCard(spot, 420, 200, 1220, 800)).toMatchObject({ ...at, width: 420 });
  });

  it("narrows the tour card on a small window", () => {
    expect(placeTourCard(null, 420, 200, 360, 640).width).toBe(320);
  });

  it.each([
    ["to the right", { left: 100, right: 200, top: 100, height: 20 }, { left: 210, top: 90 }],
    ["to the left at the right edge", { left: 900, right: 990, top: 100, height: 20 }, { left: 690, top: 90 }],
    ["inside the bottom edge", { left: 100, right: 200, top: 790, height: 20 }, { left: 210, top: 752 }],
  ])("a tip goes %s, 8 px inside the window", (_, box, at) => {
    expect(placeTip(box, 200, 40, 1000, 800)).toEqual(at);
  });
});

describe("label text", () => {
  // Every character 30 px wide at 64 px, scaled with the font size.
  const measurer = { font: "", measureText(text: string) { return { width: Array.from(text).length * 30 * (parseInt(/(\d+)px/.exec(this.font)![1]!, 10) / 64) }; } };
  it.each([
    ["a short name at full size", "Sol Ring", 64, "Sol Ring"],
    ["a longer one a few sizes down", "Lightning Bolt Bend Ah", 46, "Lightning Bolt Bend Ah"],
    ["a long one at 38 px, cut", "Ulamog, the Infinite Gyre of Endless Hunger", 38, "Ulamog, the Infinite Gyre…"],
  ])("%s", (_, name, size, text) => {
    expect(fitLabel(measurer, name)).toEqual({ size, text });
  });
});
