// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../store";
import { installFakeShell, type FakeShell } from "../../testing/fakeShell";
import { aMatch, aStatus } from "../../testing/matches";
import type { TrackedMatch } from "../../tracker/types";
import ClimbPage from "./ClimbPage";
import { deckStepChange, deltaMark } from "./ClimbLists";
import { alertSeasonRecap, RECAP_DISMISSED_KEY, RECAP_NOTIFIED_KEY, readSeasonList } from "./seasonRecap";
import { seasonSummaries } from "./climbModel";
import { closedSeasonsMark, useSeasonRecapAlert } from "./recapAlert";

let shell: FakeShell | undefined;
const initial = useAppStore.getState();

beforeEach(() => {
  localStorage.clear();
  useAppStore.setState(initial, true);
});
afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
  vi.useRealTimers();
});

const HOUR = 3_600_000;

function withMatches(matches: TrackedMatch[]) {
  shell = installFakeShell();
  shell.answers.set("tracker_status", aStatus({ matchesRecorded: matches.length }));
  shell.answers.set("tracker_matches", matches);
  shell.answers.set("tracker_history_revision", "r1");
  useAppStore.setState({ trackerStatus: aStatus({ matchesRecorded: matches.length }), trackerLocal: matches, trackerMatches: matches });
}

async function show() {
  render(<ClimbPage />);
  await act(async () => {});
}

// Ten ranked matches this month at 5–5 on one rank, newest first.
function flatMonth(now: number): TrackedMatch[] {
  return Array.from({ length: 10 }, (_, i) =>
    aMatch({ matchId: `f${i}`, endedAt: now - (i + 1) * HOUR, deckId: "az", deckName: "Azorius Control", myRank: "Gold 2", result: i % 2 === 0 ? "win" : "loss" }),
  );
}

describe("the Climb page", () => {
  it("shows the onboarding without matches", async () => {
    withMatches([]);
    await show();
    expect(screen.getByText("Climb with a deck story")).toBeTruthy();
    expect(screen.getByText("Climb Tracker")).toBeTruthy();
  });

  it("estimates ~50 matches a step for a flat month at 5–5, not 14", async () => {
    const now = Date.now();
    withMatches(flatMonth(now));
    await show();
    const tile = screen.getByText("Matches to Gold 1").closest(".tile")!;
    expect(tile.querySelector(".tile__value")?.textContent).toBe("~50");
    expect(tile.getAttribute("title")).toBe("Rough estimate to Gold 1 (default pace)");
    expect(screen.getByText(/^Started at Gold 2 · 10 rank samples · up 0 steps · 1 deck stretch$/)).toBeTruthy();
  });

  it("singles out the deck the deck detail named, then clears the store's field", async () => {
    const now = Date.now();
    const list = [
      ...flatMonth(now).slice(0, 4),
      aMatch({ endedAt: now - 20 * HOUR, deckId: "rd", deckName: "Mono Red", myRank: "Gold 3", result: "win" }),
    ];
    withMatches(list);
    useAppStore.setState({ climbFocusDeckKey: "rd" });
    await show();
    expect(useAppStore.getState().climbFocusDeckKey).toBeNull();
    const highlighted = [...document.querySelectorAll(".climb-deck.is-highlighted")].map((el) => el.getAttribute("data-deck"));
    expect(highlighted).toEqual(["rd"]);
  });

  it("offers the closed month's recap until it is dismissed, for good", async () => {
    const now = Date.now();
    const lastMonth = new Date(now);
    lastMonth.setDate(1);
    lastMonth.setHours(12, 0, 0, 0);
    lastMonth.setMonth(lastMonth.getMonth() - 1);
    const old = Array.from({ length: 5 }, (_, i) => aMatch({ endedAt: lastMonth.getTime() + i * HOUR, myRank: "Gold 3", result: i < 3 ? "win" : "loss" }));
    withMatches([...flatMonth(now), ...old.reverse()]);
    await show();
    expect(screen.getByText("Season closed")).toBeTruthy();
    expect(screen.getByText(/recap ready · 60%$/)).toBeTruthy();
    // On Climb itself the banner gives the figures; the way here is the alert's to tell.
    expect(document.querySelector(".climb-recap .muted")?.textContent).toBe("3–2 across 5 games · peak Gold 3.");
    expect(document.body.textContent).not.toContain("Open Climb");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByText("Season closed")).toBeNull();
    expect(readSeasonList(RECAP_DISMISSED_KEY)).toHaveLength(1);
    cleanup();
    await show();
    expect(screen.queryByText("Season closed")).toBeNull();
  });

  it("keeps the comparison with the previous season and the decks that climbed", async () => {
    const now = Date.now();
    const lastMonth = new Date(now);
    lastMonth.setDate(1);
    lastMonth.setHours(12, 0, 0, 0);
    lastMonth.setMonth(lastMonth.getMonth() - 1);
    const old = [aMatch({ endedAt: lastMonth.getTime(), myRank: "Gold 3", result: "win" }), aMatch({ endedAt: lastMonth.getTime() + HOUR, myRank: "Gold 2", result: "win" })];
    withMatches([...flatMonth(now), ...old.reverse()]);
    await show();
    const cells = [...document.querySelectorAll(".climb-previous__cell")].map((c) => [c.querySelector(".tile__label")?.textContent, c.querySelector(".tile__value")?.textContent, c.querySelector(".climb-change")?.textContent]);
    expect(cells).toEqual([
      ["Win rate", "50%", "-50 pts"],
      ["Peak rank", "Gold 2", "0 steps"],
      ["Games", "10", "+8"],
    ]);
    expect([...document.querySelectorAll(".climb-deck")].map((r) => r.getAttribute("data-deck"))).toEqual(["az"]);
  });
});

describe("the recap alert", () => {
  const month = (y: number, m: number, n: number) => Array.from({ length: n }, (_, i) => aMatch({ endedAt: new Date(y, m, 2 + i, 20).getTime(), result: "win", myRank: "Gold 1" }));

  it("alerts a closed season once, marked before the alert, even when the alert fails", () => {
    const summaries = seasonSummaries([...month(2026, 6, 2), ...month(2026, 5, 5)]);
    const now = () => new Date(2026, 6, 20).getTime();
    const seenMarks: string[][] = [];
    const show = vi.fn(() => {
      seenMarks.push(readSeasonList(RECAP_NOTIFIED_KEY));
      throw new Error("no alert window");
    });
    expect(alertSeasonRecap(summaries, { show, now })).toBe("2026-06");
    expect(show).toHaveBeenCalledWith(expect.stringMatching(/^Marrowlight · .+ climb$/), "5–0 across 5 games · peak Gold 1. Open Climb to share your story.");
    expect(seenMarks).toEqual([["2026-06"]]);
    expect(alertSeasonRecap(summaries, { show, now })).toBeNull();
    expect(show).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a notified list of another shape", "{\"2026-06\": true}", 1],
    ["a list with other entries", "[1, null, \"2026-05\"]", 1],
    ["an unreadable list", "not json", 1],
    ["the season already in it", "[\"2026-06\"]", 0],
  ])("reads %s leniently", (_, stored, alerts) => {
    localStorage.setItem(RECAP_NOTIFIED_KEY, stored);
    const show = vi.fn();
    alertSeasonRecap(seasonSummaries(month(2026, 5, 5)), { show, now: () => new Date(2026, 6, 20).getTime() });
    expect(show).toHaveBeenCalledTimes(alerts);
  });

  it("does not alert a dismissed season, nor one whose mark cannot be stored", () => {
    const show = vi.fn();
    const summaries = seasonSummaries(month(2026, 5, 5));
    const now = () => new Date(2026, 6, 20).getTime();
    localStorage.setItem(RECAP_DISMISSED_KEY, "[\"2026-06\"]");
    expect(alertSeasonRecap(summaries, { show, now })).toBeNull();
    localStorage.clear();
    const setItem = vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    expect(alertSeasonRecap(summaries, { show, now })).toBeNull();
    setItem.mockRestore();
    expect(show).not.toHaveBeenCalled();
  });
});

describe("the main window's recap watch", () => {
  it("alerts once the tracker's first read is done and the page holds the whole history, then never again", async () => {
    shell = installFakeShell();
    shell.answers.set("toast_show", null);
    const lastMonth = new Date();
    lastMonth.setDate(1);
    lastMonth.setHours(12, 0, 0, 0);
    lastMonth.setMonth(lastMonth.getMonth() - 1);
    const old = Array.from({ length: 5 }, (_, i) => aMatch({ endedAt: lastMonth.getTime() + i * HOUR, result: "win" }));
    useAppStore.setState({ trackerStatus: aStatus({ backfillDone: false, matchesRecorded: 5 }), trackerLocal: old, trackerMatches: old });
    renderHook(() => useSeasonRecapAlert());
    await act(async () => {});
    expect(shell.calls("toast_show")).toHaveLength(0);
    // Read, but not yet in the page.
    act(() => useAppStore.setState({ trackerStatus: aStatus({ backfillDone: true, matchesRecorded: 6 }) }));
    await act(async () => {});
    expect(shell.calls("toast_show")).toHaveLength(0);
    act(() => useAppStore.setState({ trackerStatus: aStatus({ backfillDone: true, matchesRecorded: 5 }) }));
    await vi.waitFor(() => expect(shell!.calls("toast_show")).toHaveLength(1));
    const more = [aMatch({ endedAt: Date.now() - HOUR }), ...old];
    act(() => useAppStore.setState({ trackerLocal: more, trackerMatches: more, trackerStatus: aStatus({ backfillDone: true, matchesRecorded: 6 }) }));
    await act(async () => {});
    expect(shell.calls("toast_show")).toHaveLength(1);
    expect(shell.calls("toast_show")[0]).toEqual({ title: expect.stringMatching(/ climb$/), body: "5–0 across 5 games. Open Climb to share your story." });
  });
});

describe("what the closed seasons depend on", () => {
  const now = new Date(2026, 6, 20, 15).getTime();
  const base = [aMatch({ endedAt: new Date(2026, 5, 3).getTime() }), aMatch({ endedAt: new Date(2026, 6, 2).getTime() })];
  it.each([
    ["a match played now", [aMatch({ endedAt: now - HOUR }), ...base], now, true],
    ["a match from last month (a backlog or restored one)", [aMatch({ endedAt: new Date(2026, 5, 28).getTime() }), ...base], now, false],
    ["an old match deleted", base.slice(1), now, false],
    ["the same history in the next month", base, new Date(2026, 7, 1, 9).getTime(), false],
  ])("%s", (_name, list, at, same) => {
    expect(closedSeasonsMark(list, at) === closedSeasonsMark(base, now)).toBe(same);
  });
});

describe("the steps a climb names", () => {
  it.each([
    [1, "▲ 1 step", "Gained 1 rank step"],
    [2, "▲ 2 steps", "Gained 2 rank steps"],
    [-0.5, "▼ 0.5 steps", "Lost 0.5 rank steps"],
    [1.04, "▲ 1 step", "Gained 1 rank step"],
    [0, "· flat", "Rank flat across this stretch"],
  ])("a change of %d reads %s", (delta, row, title) => {
    expect(deckStepChange(delta)).toBe(row);
    expect(deltaMark(delta).title).toBe(title);
  });
});
