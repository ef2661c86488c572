// @vitest-environment happy-dom
import { cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { parseRank } from "../../tracker/rank";
import type { RankSample } from "./climbModel";
import { RankChart } from "./RankChart";
import { chartGeometry } from "./rankChart";

afterEach(cleanup);

const t0 = Date.UTC(2026, 5, 1, 12);
const sample = (at: number, rank: string, deckKey: string, deckName: string): RankSample => ({
  at, rank: parseRank(rank)!, matchId: `m${at}`, deckKey, deckName, result: "win", seasonKey: "2026-06", ranked: true,
});
const samples = [
  sample(t0, "Gold 3", "az", "Azorius Control"),
  sample(t0 + 3_600_000, "Gold 2", "az", "Azorius Control"),
  sample(t0 + 7_200_000, "Gold 1", "red", "Mono Red Aggro"),
  sample(t0 + 10_800_000, "Gold 1", "red", "Mono Red Aggro"),
];

// The chart laid out at its own size, so a client position is a position in the chart's units.
function shown(highlighted: string | null = null) {
  const onOpenDeck = vi.fn();
  const view = render(<RankChart samples={samples} highlighted={highlighted} onOpenDeck={onOpenDeck} />);
  const svg = view.container.querySelector(".climb-chart svg") as SVGSVGElement;
  svg.getBoundingClientRect = () => ({ left: 0, top: 0, width: 680, height: 250, right: 680, bottom: 250, x: 0, y: 0, toJSON: () => ({}) });
  return { view, svg, onOpenDeck, points: chartGeometry(samples).points };
}

describe("the rank chart", () => {
  it("shows the hovered sample, and the hovered deck on its button", () => {
    const { view, svg, points } = shown();
    expect(svg.getAttribute("aria-label")).toBe("Rank over time, now Gold 1");
    fireEvent.pointerMove(svg, { clientX: points[1].x + 3, clientY: 10 });
    const lines = [...view.container.querySelectorAll(".climb-chart__hover text")].map((t) => t.textContent);
    expect(lines.slice(0, 2)).toEqual(["Gold 2", "Azorius Control"]);
    expect(view.getByRole("button").textContent).toBe("Open Azorius Control stats →");
    fireEvent.pointerLeave(svg);
    expect(view.container.querySelector(".climb-chart__hover")).toBeNull();
  });

  it("draws each deck's line and dots as one path apiece, and a dot opens its deck", () => {
    const { view, onOpenDeck } = shown("red");
    const dots = [...view.container.querySelectorAll<SVGPathElement>("path.climb-chart__dot")];
    // Azorius: its start and its step up; Mono Red: where the deck changes (the last sample is "now").
    expect(dots).toHaveLength(2);
    expect(dots.map((d) => d.getAttribute("opacity"))).toEqual(["0.3", "1"]);
    fireEvent.click(dots[0]);
    fireEvent.click(view.container.querySelector(".climb-chart__now")!);
    expect(onOpenDeck.mock.calls).toEqual([["az"], ["red"]]);
  });
});
