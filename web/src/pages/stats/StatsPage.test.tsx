// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../store";
import { installFakeShell, type FakeShell } from "../../testing/fakeShell";
import { aMatch, aStatus, generatedHistory } from "../../testing/matches";
import { DECK_RUNS_KEY } from "../../tracker/localTables";
import type { TrackedMatch } from "../../tracker/types";
import { CountUp } from "./CountUp";
import StatsPage from "./StatsPage";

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

function desktop(matches: TrackedMatch[], status = aStatus({ matchesRecorded: matches.length })) {
  shell = installFakeShell();
  shell.answers.set("tracker_status", status);
  shell.answers.set("tracker_matches", matches);
  shell.answers.set("tracker_clear", null);
  useAppStore.setState({ trackerStatus: status, trackerLocal: matches, trackerMatches: matches });
  return shell;
}

async function show() {
  const view = render(<StatsPage />);
  await act(async () => {});
  return view;
}

const now = Date.now();
const mins = (n: number) => now - n * 60_000;

describe("My Stats", () => {
  it("says 'Desktop app only' in a browser, and shows no verdict in the shell before a status", async () => {
    await show();
    expect(screen.getByText("Desktop app only")).toBeTruthy();
    cleanup();
    shell = installFakeShell();
    shell.answers.set("tracker_status", new Error("not yet"));
    shell.answers.set("tracker_matches", []);
    await show();
    expect(screen.queryByText("Desktop app only")).toBeNull();
    expect(document.querySelector(".status-strip")).toBeNull();
  });

  it("shows the no-match state with the steps while the log is healthy", async () => {
    desktop([], aStatus({ matchesRecorded: 0 }));
    await show();
    expect(screen.getByText("No matches recorded yet")).toBeTruthy();
    expect(screen.getAllByText("Arena log found").length).toBeGreaterThan(0);
  });

  it("shows tiles, decks by last played and rows newest first, with names as text", async () => {
    const list = [
      aMatch({ matchId: "c", endedAt: mins(5), deckId: "a", deckName: "<b>Azorius</b>", opponentName: "<img src=x onerror=alert(1)>", result: "win" }),
      aMatch({ matchId: "b", endedAt: mins(10), deckId: "m", deckName: "Mono Red", opponentName: "שלום", result: "loss", myRank: "Gold 2" }),
      aMatch({ matchId: "a", endedAt: mins(20), deckId: "a", deckName: "<b>Azorius</b>", result: "win", bestOf: 3, games: [{ winningTeamId: 1 }, { winningTeamId: 2 }, { winningTeamId: 1 }] }),
    ];
    desktop(list);
    await show();
    expect(screen.getByText("Matches").previousSibling?.textContent).toBe("3");
    expect(document.querySelectorAll("img[src=x]")).toHaveLength(0);
    const decks = [...document.querySelectorAll(".deck-row")].map((r) => r.getAttribute("data-deck"));
    expect(decks).toEqual(["a", "m"]);
    const rows = [...document.querySelectorAll(".match-row")].map((r) => r.getAttribute("data-match"));
    expect(rows).toEqual(["c", "b", "a"]);
    expect(screen.getByText(/· Standard Ranked · 2–1/)).toBeTruthy();
    expect(screen.getByText("<img src=x onerror=alert(1)>", { selector: "bdi" })).toBeTruthy();
    expect(screen.getByText("Gold 2", { selector: ".tile__value" })).toBeTruthy();
  });

  it("shows odd record lines without breaking: unknown results, odd best-of, stamps out of range", async () => {
    desktop([
      aMatch({ matchId: "p", result: "__proto__", endedAt: mins(1), deckName: "x".repeat(5000) }),
      aMatch({ matchId: "c", result: "constructor", endedAt: mins(2), bestOf: 7, myRank: "Mythic #0" }),
      aMatch({ matchId: "z", result: "win", endedAt: 0, startedAt: 5 }),
      aMatch({ matchId: "f", result: "loss", endedAt: 9e15 }),
    ]);
    await show();
    fireEvent.click(screen.getByText("All time"));
    expect(document.querySelectorAll(".match-row")).toHaveLength(4);
    expect(document.querySelectorAll(".result-chip--unknown")).toHaveLength(2);
    expect(screen.getAllByText("?").length).toBeGreaterThanOrEqual(2);
    expect(screen.getByText("—", { selector: ".match-row td" })).toBeTruthy();
  });

  it("toggles a row's opponent read once per click, with unresolved cards by number", async () => {
    desktop([aMatch({ matchId: "x", endedAt: mins(1), opponentSeen: [7, 7, 9] })]);
    await show();
    const row = () => document.querySelector('[data-match="x"]') as HTMLElement;
    fireEvent.click(within(row()).getByTitle("Show the 2 cards the opponent revealed"));
    await act(async () => {});
    expect(screen.getByText("2 cards revealed · 3 copies · 2 resolving")).toBeTruthy();
    expect(screen.getByText("Card #7")).toBeTruthy();
    fireEvent.click(row().querySelector("td")!);
    expect(document.querySelector(".opponent-read")).toBeNull();
    fireEvent.click(within(row()).getByText("Unknown deck"));
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Unknown deck");
  });

  it.each([["Enter"], [" "]])("opens a deck from the keyboard: the row takes the focus and %j opens it", async (key) => {
    desktop([aMatch({ matchId: "k", endedAt: mins(1), deckId: "d1", deckName: "Keyboard Deck", opponentSeen: [7, 7, 9, 11] })]);
    await show();
    const row = document.querySelector('.deck-row[data-deck]') as HTMLElement;
    expect(row.tabIndex).toBe(0);
    row.focus();
    expect(document.activeElement).toBe(row);
    fireEvent.keyDown(row, { key: "Tab" });
    expect(screen.queryByRole("heading", { level: 2, name: "Keyboard Deck" })).toBeNull();
    fireEvent.keyDown(row, { key });
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Keyboard Deck");
  });

  it("names the revealed-cards button by what it shows, not by its count alone", async () => {
    desktop([aMatch({ matchId: "one", endedAt: mins(1), opponentSeen: [7] }), aMatch({ matchId: "three", endedAt: mins(2), opponentSeen: [7, 9, 11] }), aMatch({ matchId: "none", endedAt: mins(3) })]);
    await show();
    const named = (id: string) => within(document.querySelector(`[data-match="${id}"]`) as HTMLElement).getByRole("button", { expanded: false }).getAttribute("aria-label");
    expect([named("one"), named("three"), named("none")]).toEqual([
      "Show the 1 card the opponent revealed",
      "Show the 3 cards the opponent revealed",
      "No opponent cards recorded for this match",
    ]);
  });

  it("draws the first 30 of 50,000 rows, and 50 more per click, kept while the page's clock ticks", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    desktop(generatedHistory(50_000, now - 60_000));
    await show();
    expect(document.querySelectorAll(".match-row")).toHaveLength(30);
    fireEvent.click(screen.getByText(/^Show more \(\d+ older\)$/));
    expect(document.querySelectorAll(".match-row")).toHaveLength(80);
    act(() => void vi.advanceTimersByTime(60_000));
    expect(document.querySelectorAll(".match-row")).toHaveLength(80);
    fireEvent.click(screen.getByText("All time"));
    expect(document.querySelectorAll(".match-row")).toHaveLength(30);
    fireEvent.click(screen.getByText("Show more (49970 older)"));
    expect(document.querySelectorAll(".match-row")).toHaveLength(80);
  }, 60_000);

  it("keeps the newest seasons as chips in one row and folds the older ones into a choice", async () => {
    const today = new Date();
    const list = Array.from({ length: 31 }, (_, i) => aMatch({ matchId: `s${i}`, endedAt: new Date(today.getFullYear(), today.getMonth() - i, 1, 12).getTime() }));
    desktop(list);
    await show();
    const time = screen.getByRole("group", { name: "Time" });
    const chips = within(time).getAllByRole("button").map((b) => b.textContent);
    expect(chips).toHaveLength(1 + 6 + 1);
    expect([chips[0], chips[1], chips[7]]).toEqual(["Today", "This season", "All time"]);
    const earlier = within(time).getByRole("combobox", { name: "Earlier seasons" }) as HTMLSelectElement;
    const keys = [...earlier.options].map((o) => o.value);
    expect(keys).toHaveLength(1 + 25);
    expect(keys[0]).toBe("");
    // Picking one filters to it and marks the choice as the active filter.
    fireEvent.change(earlier, { target: { value: keys[25] } });
    expect(document.querySelectorAll(".match-row")).toHaveLength(1);
    expect(document.querySelector(".match-row")?.getAttribute("data-match")).toBe("s30");
    expect(earlier.className).toContain("chip--active");
    expect(earlier.value).toBe(keys[25]);
  });

  it("prints a Bo3 share of none as 0% and leaves out a games score nobody knows", async () => {
    const bo1 = Array.from({ length: 10 }, (_, i) => aMatch({ matchId: `q${i}`, endedAt: mins(30 + i), eventId: "Ladder" }));
    const noTeam = aMatch({ matchId: "t", endedAt: mins(1), eventId: "Traditional_Ladder", bestOf: 3, myTeamId: 0, result: "win", games: [{ winningTeamId: 1 }, { winningTeamId: 1 }] });
    desktop([noTeam, ...bo1]);
    await show();
    const ladder = [...document.querySelectorAll(".table tr")].find((tr) => tr.firstElementChild?.textContent === "Standard Ranked");
    expect(ladder?.lastElementChild?.textContent).toBe("0%");
    const row = document.querySelector('[data-match="t"]')!;
    expect(row.textContent).toContain("Unknown deck · Standard Ranked · Bo3");
    expect(row.textContent).not.toMatch(/\d–\d/);
  });

  it("asks before clearing, names the account when matches were restored, and clears", async () => {
    const local = aMatch({ matchId: "l", endedAt: mins(3) });
    const restored = aMatch({ matchId: "r", endedAt: mins(4) });
    const s = desktop([local]);
    useAppStore.setState({ restoredMatches: [restored], trackerMatches: [local, restored] });
    await show();
    expect(screen.getByText(/1 more was restored from your account/)).toBeTruthy();
    fireEvent.click(screen.getByText("Clear history"));
    expect(screen.getByText("This also deletes these matches from your account, on every machine.")).toBeTruthy();
    fireEvent.click(screen.getByText("Keep it"));
    expect(s.calls("tracker_clear")).toHaveLength(0);
    fireEvent.click(screen.getByText("Clear history"));
    fireEvent.click(screen.getByText("Really delete all history"));
    await act(async () => {});
    expect(s.calls("tracker_clear")).toHaveLength(1);
    expect(useAppStore.getState().trackerMatches).toEqual([]);
  });

  it("reports CSV export results in its status line", async () => {
    const s = desktop([aMatch({ endedAt: mins(1) })]);
    s.answers.set("tracker_export_csv", "/home/p/Downloads/marrowlight-matches-2026-06-15.csv");
    await show();
    fireEvent.click(screen.getByText("Export CSV"));
    await act(async () => {});
    expect(screen.getByText("Saved to /home/p/Downloads/marrowlight-matches-2026-06-15.csv")).toBeTruthy();
    s.answers.set("tracker_export_csv", new Error("No matches to export yet."));
    fireEvent.click(screen.getByText("Export CSV"));
    await act(async () => {});
    expect(screen.getByText("No matches to export yet.")).toBeTruthy();
  });

  it("takes a deck and a comparison handed over by other pages, the empty key too", async () => {
    const list = [
      aMatch({ deckId: "", deckName: "Blank", endedAt: mins(2) }),
      aMatch({ deckId: "__proto__", deckName: "Proto", endedAt: mins(3), result: "loss" }),
    ];
    desktop(list);
    useAppStore.getState().openStatsCompare("", "__proto__");
    await show();
    expect(screen.getByText("Deck compare")).toBeTruthy();
    expect(useAppStore.getState().statsFocusDeckKey).toBeNull();
    fireEvent.click(screen.getByText("‹ Back to deck"));
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Blank");
    act(() => useAppStore.getState().openStatsDeck("__proto__"));
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Proto");
  });

  it("keeps a deck on a fresh run listed with its badge, and counts hidden matches", async () => {
    localStorage.setItem(DECK_RUNS_KEY, JSON.stringify({ run: mins(1) }));
    desktop([aMatch({ deckId: "run", deckName: "Runner", endedAt: mins(30) }), aMatch({ deckId: "other", endedAt: mins(40) })]);
    await show();
    const row = document.querySelector('[data-deck="run"]')!;
    expect(within(row as HTMLElement).getByText("run")).toBeTruthy();
    expect(screen.getByText(/1 match hidden by fresh runs\./)).toBeTruthy();
  });

  it.each([
    ["an array", "[1,2]"],
    ["text starts", JSON.stringify({ run: "yesterday" })],
    ["no JSON", "{"],
  ])("reads a fresh-run table of %s as empty", async (_name, stored) => {
    localStorage.setItem(DECK_RUNS_KEY, stored);
    desktop([aMatch({ deckId: "run", endedAt: mins(30) })]);
    await show();
    expect(document.querySelectorAll(".match-row")).toHaveLength(1);
  });
});

describe("count-up", () => {
  it("eases over 480 ms, and jumps under reduced motion", async () => {
    vi.useFakeTimers();
    const view = render(<CountUp value={0} />);
    view.rerender(<CountUp value={100} />);
    act(() => void vi.advanceTimersByTime(100));
    const mid = Number(view.container.textContent);
    expect(mid).toBeGreaterThan(0);
    expect(mid).toBeLessThan(100);
    act(() => void vi.advanceTimersByTime(600));
    expect(view.container.textContent).toBe("100");
    act(() => useAppStore.getState().setReduceMotion(true));
    view.rerender(<CountUp value={40} decimals={1} suffix="%" />);
    expect(view.container.textContent).toBe("40.0%");
  });
});
