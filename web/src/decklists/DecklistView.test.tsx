// @vitest-environment happy-dom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ARENA_CARDS_KEY } from "../cards/arena/arenaCards";
import { DecklistView } from "./DecklistView";

const copies = (id: number, n: number) => Array.from({ length: n }, () => id);
// Two cards named by an earlier page life; twenty more nobody has named yet.
const cached = {
  1: { name: "Ember Pup", typeLine: "Creature — Elemental Dog", manaCost: "{R}", cmc: 1 },
  3: { name: "Mountain", typeLine: "Basic Land — Mountain", manaCost: "", cmc: 0 },
};
const unnamed = Array.from({ length: 20 }, (_, i) => 70_000 + i);
const main = [...copies(1, 4), ...copies(3, 20), ...unnamed];

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const columns = () =>
  [...document.querySelectorAll(".stacked__column")].map((c) => [c.querySelector("h4")?.firstChild?.textContent?.trim(), c.querySelectorAll(".stack-card").length]);

describe("a tracked deck's list with the card service out", () => {
  it("shows the names it knows at once, keeps the others out of the curve, and says the names are unavailable", async () => {
    localStorage.setItem(ARENA_CARDS_KEY, JSON.stringify(cached));
    const asked: string[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (input: RequestInfo | URL) => {
        asked.push(String(input));
        throw new TypeError("Failed to fetch");
      }),
    );
    render(<DecklistView deckName="Red Deck" main={main} side={[]} />);
    // Before any answer: the cached names, and the rest counted as still resolving.
    expect(screen.getByText("Ember Pup")).toBeTruthy();
    expect(screen.getByText("Resolving 20 card names…")).toBeTruthy();
    expect(await screen.findByText("Card names unavailable — the card service could not be reached, so 20 cards show by number for now", undefined, { timeout: 10_000 })).toBeTruthy();
    await act(async () => {});
    expect(columns()).toEqual([
      ["1", 1],
      ["?", 20],
      ["Lands", 1],
    ]);
    // The outage ended the lookups after the few already under way.
    expect(asked.filter((u) => u.includes("/cards/arena/")).length).toBeLessThanOrEqual(4);
  });
});
