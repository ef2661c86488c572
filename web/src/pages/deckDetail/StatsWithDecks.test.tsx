// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../store";
import { installFakeShell, type FakeShell } from "../../testing/fakeShell";
import { aMatch, aStatus } from "../../testing/matches";
import type { TrackedMatch } from "../../tracker/types";
import StatsWithDecks from "./StatsWithDecks";

let shell: FakeShell | undefined;
const initial = useAppStore.getState();

beforeEach(() => {
  localStorage.clear();
  useAppStore.setState(initial, true);
  // Every card lookup fails at once: the page must still settle.
  vi.stubGlobal("fetch", vi.fn(async () => new Response("", { status: 503 })));
});
afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
  vi.unstubAllGlobals();
});

async function show(matches: TrackedMatch[]) {
  shell = installFakeShell();
  const status = aStatus({ matchesRecorded: matches.length });
  shell.answers.set("tracker_status", status);
  shell.answers.set("tracker_matches", matches);
  useAppStore.setState({ trackerStatus: status, trackerLocal: matches, trackerMatches: matches });
  render(<StatsWithDecks />);
  await act(async () => {});
}

describe("My Stats with the deck features", () => {
  it("shows the paste panel, opens a deck's detail and keeps a run started there when going back", async () => {
    const now = Date.now();
    await show([
      aMatch({ deckId: "d1", deckName: "Red Deck", deckHash: "A", deckMain: [1, 1, 2], endedAt: now - 60_000 }),
      aMatch({ deckId: "d2", deckName: "Blue Deck", endedAt: now - 120_000 }),
    ]);
    expect(screen.getByText("Paste a list ▾")).toBeTruthy();
    fireEvent.click(screen.getByText("Red Deck", { selector: ".deck-row bdi" }));
    expect(screen.getByText("‹ All decks")).toBeTruthy();
    expect(within(screen.getByLabelText("Compare")).getByText("Blue Deck")).toBeTruthy();
    fireEvent.click(screen.getByText("Start fresh run"));
    expect(screen.getByText("Fresh run started")).toBeTruthy();
    fireEvent.click(screen.getByText("‹ All decks"));
    await act(async () => {});
    expect(screen.getByText(/1 match hidden by fresh runs\./)).toBeTruthy();
  });

  // The row counts the filter's matches, the detail every match of the deck: the detail says which.
  it.each([
    ["This season", "season", "All-time figures · 3 matches — My Stats' list shows This season only"],
    ["All time", "all", "All-time figures · 3 matches"],
  ])("names the period of the detail's figures when the list shows %s", async (chipLabel, _kind, text) => {
    const now = Date.now();
    const lastYear = now - 400 * 86_400_000;
    await show([
      aMatch({ deckId: "d1", deckName: "Red Deck", endedAt: now - 60_000 }),
      aMatch({ deckId: "d1", deckName: "Red Deck", endedAt: now - 120_000 }),
      aMatch({ deckId: "d1", deckName: "Red Deck", endedAt: lastYear }),
    ]);
    fireEvent.click(screen.getByText(chipLabel, { selector: ".chip-row--time .chip" }));
    fireEvent.click(screen.getByText("Red Deck", { selector: ".deck-row bdi" }));
    expect(document.querySelector(".deck-detail__period")?.textContent).toBe(text);
    expect(document.querySelector(".deck-detail .stat-tiles .tile")?.getAttribute("title")).toBe("All-time figures · 3 matches");
  });
});
