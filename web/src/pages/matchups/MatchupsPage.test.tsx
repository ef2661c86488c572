// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../store";
import { installFakeShell, type FakeShell } from "../../testing/fakeShell";
import { aMatch, aStatus } from "../../testing/matches";
import { MATCHUP_NOTES_KEY } from "../../tracker/localTables";
import type { TrackedMatch, TrackerStatus } from "../../tracker/types";

const rollup = vi.hoisted(() => ({ answers: new Map<string, (value: unknown[]) => void>(), calls: [] as string[] }));
vi.mock("../../cloud/rollup", () => ({
  fetchRollup: (format: string, bestOf: number) => {
    const key = `${format}|${bestOf}`;
    rollup.calls.push(key);
    return new Promise<unknown[]>((resolve) => rollup.answers.set(key, resolve));
  },
}));

// The card cache knows the field's cards and asks no service.
vi.mock("../../cards/arena", async (original) => {
  const field = await import("../../testing/opponentField");
  return { ...(await original<typeof import("../../cards/arena")>()), peekSeenCard: field.fieldResolver, resolveArenaMetaBatch: async () => {} };
});

const { default: MatchupsPage, NO_META_LISTS, NOTHING_IDENTIFIED, NOTHING_IDENTIFIED_LOGS_ON } = await import("./MatchupsPage");
const { FIELD_META, SEEN } = await import("../../testing/opponentField");
const { paletteBundle } = await import("../../testing/paletteBundle");

let shell: FakeShell | undefined;
const initial = useAppStore.getState();

beforeEach(() => {
  localStorage.clear();
  useAppStore.setState(initial, true);
  rollup.answers.clear();
  rollup.calls.length = 0;
});
afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
});

function withMatches(matches: TrackedMatch[], status: Partial<TrackerStatus> = {}) {
  shell = installFakeShell();
  shell.answers.set("tracker_status", aStatus({ matchesRecorded: matches.length, ...status }));
  shell.answers.set("tracker_matches", matches);
  useAppStore.setState({ trackerStatus: aStatus(status), trackerLocal: matches, trackerMatches: matches });
}

const now = Date.now();
// The player on Azorius Control against tagged opponents: 8–4 against Mono Red, one Historic match.
function history(): TrackedMatch[] {
  const rows: TrackedMatch[] = [];
  for (let i = 0; i < 12; i += 1) rows.push(aMatch({ endedAt: now - (i + 1) * 60_000, deckId: "az", deckName: "Azorius Control", opponentName: `red${i}`, result: i < 8 ? "win" : "loss" }));
  rows.push(aMatch({ endedAt: now - 100 * 60_000, deckId: "az", deckName: "Azorius Control", eventId: "Historic_Ladder", opponentName: "red0" }));
  rows.push(aMatch({ endedAt: now - 101 * 60_000, deckId: "az", deckName: "Azorius Control", opponentName: "nobody" }));
  return rows;
}

function tagged() {
  localStorage.setItem(MATCHUP_NOTES_KEY, JSON.stringify(Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`red${i}`, { tag: "Mono Red Aggro" }]))));
}

async function show() {
  render(<MatchupsPage />);
  await act(async () => {});
}

describe("the Matchups page", () => {
  it("counts identified, unknown and uncovered matches apart", async () => {
    tagged();
    withMatches(history());
    await show();
    expect(screen.getByText("12 of 14 matches identified")).toBeTruthy();
    expect(screen.getByText("1 still unknown")).toBeTruthy();
    expect(screen.getByText(/^1 match in this filter is from a format Marrowlight doesn't cover/)).toBeTruthy();
  });

  it("shows the community's line next to the record once the roll-up answers", async () => {
    tagged();
    withMatches(history());
    await show();
    expect(rollup.calls).toEqual(["standard|1"]);
    expect(screen.getByText("Loading community rates for Azorius Control…")).toBeTruthy();
    const rows = [
      { format: "standard", best_of: 1, a_archetype: "standard-mono-red-aggro", b_archetype: "standard-azorius-control", games: 25, a_wins: 15, a_on_play_games: 0, a_on_play_wins: 0, contributors: 4 },
      { format: "standard", best_of: 1, a_archetype: "standard-azorius-control", b_archetype: "standard-mono-red-aggro", games: 15, a_wins: 10, a_on_play_games: 0, a_on_play_wins: 0, contributors: 4 },
    ];
    await act(async () => rollup.answers.get("standard|1")!(rows));
    expect(screen.getByText(/^Field rates are for Azorius Control/)).toBeTruthy();
    const row = document.querySelector('.matchup-row[data-slug="standard-mono-red-aggro"]')!;
    expect(row.textContent).toContain("+17 vs field");
    expect(row.getAttribute("title")).toBe("You're ahead of the field, but not by more than the samples explain.");
    fireEvent.click(row);
    expect(document.querySelector(".matchup-detail")?.textContent).toContain("12 identified matches");
  });

  it("drops a late answer for the filter it left", async () => {
    tagged();
    withMatches(history());
    await show();
    act(() => useAppStore.getState().setMode("bo3"));
    await act(async () => {});
    expect(rollup.calls).toEqual(["standard|1", "standard|3"]);
    await act(async () => rollup.answers.get("standard|3")!([]));
    expect(screen.getByText(/^No community data for Azorius Control yet/)).toBeTruthy();
    const late = [{ format: "standard", best_of: 1, a_archetype: "standard-azorius-control", b_archetype: "standard-mono-red-aggro", games: 90, a_wins: 10, a_on_play_games: 0, a_on_play_wins: 0, contributors: 9 }];
    await act(async () => rollup.answers.get("standard|1")!(late));
    expect(screen.getByText(/^No community data for Azorius Control yet/)).toBeTruthy();
    expect(document.body.textContent).not.toContain("vs field");
  });

  it("asks for no community numbers without a main archetype (55 / 45)", async () => {
    const split = [
      ...Array.from({ length: 11 }, (_, i) => aMatch({ endedAt: now - i * 60_000, deckId: "az", deckName: "Azorius Control" })),
      ...Array.from({ length: 9 }, (_, i) => aMatch({ endedAt: now - (20 + i) * 60_000, deckId: "rd", deckName: "Mono Red" })),
    ];
    withMatches(split);
    await show();
    expect(rollup.calls).toEqual([]);
    expect(screen.getByText(/^Community rates need to know which deck you are playing/)).toBeTruthy();
  });

  it("opens on a tag from another page, selects its row and clears the store's field", async () => {
    tagged();
    withMatches(history());
    useAppStore.setState({ matchupsFocusTag: "Mono-Red Aggro" });
    await show();
    expect(useAppStore.getState().matchupsFocusTag).toBeNull();
    expect((screen.getByPlaceholderText("Filter archetypes…") as HTMLInputElement).value).toBe("Mono-Red Aggro");
    expect(document.querySelector(".matchup-detail")?.getAttribute("data-slug")).toBe("standard-mono-red-aggro");
    expect([...document.querySelectorAll(".matchup-row")].map((r) => r.getAttribute("data-slug"))).toEqual(["standard-mono-red-aggro"]);
  });

  // The names My Stats and the Decks page give are the rows here: a guess is counted, and marked.
  it("counts the matches named by a guess, and marks their rows", async () => {
    const seen = [SEEN.azorius, SEEN.izzet, SEEN.izzet, SEEN.fewAzorius, SEEN.nothing];
    withMatches(seen.map((opponentSeen, i) => aMatch({ endedAt: now - i * 60_000, opponentName: `o${i}`, opponentSeen })));
    useAppStore.setState({ meta: FIELD_META });
    await show();
    expect(screen.getByText("4 of 5 matches identified")).toBeTruthy();
    expect(screen.getByText("3 of them by guess")).toBeTruthy();
    const rows = [...document.querySelectorAll(".matchup-row")].map((r) => [r.querySelector(".matchup-row__label")!.textContent, r.querySelector(".guess-mark")?.textContent ?? null]);
    expect(rows).toEqual([
      ["Azorius Control", "1 of 2 guessed"],
      ["Izzet Aggro", "guess"],
    ]);
  });

  it("opens on the slug My Stats sends, the right one of two rows of one name, with the name in the search", async () => {
    withMatches([
      aMatch({ endedAt: now - 60_000, eventId: "Ladder", opponentName: "a", opponentSeen: SEEN.izzet }),
      aMatch({ endedAt: now - 120_000, eventId: "Explorer_Ladder", opponentName: "b", opponentSeen: SEEN.izzet }),
    ]);
    useAppStore.setState({ meta: FIELD_META, matchupsFocusTag: "pioneer-izzet-aggro" });
    await show();
    expect(document.querySelector(".matchup-detail")?.getAttribute("data-slug")).toBe("pioneer-izzet-aggro");
    expect((screen.getByPlaceholderText("Filter archetypes…") as HTMLInputElement).value).toBe("Izzet Aggro");
  });

  // Untagged matches: whether they can be named depends on today's lists, and then on what the
  // opponents revealed; Detailed Logs are asked for only while the tracker has not seen them on.
  it.each<[string, boolean, boolean | null, string, string]>([
    ["offline, without today's meta feed", false, true, NO_META_LISTS, "Waiting for today's meta feed: archetypes are read from its ranked lists"],
    ["with the feed, when nothing matched and Detailed Logs are on", true, true, NOTHING_IDENTIFIED_LOGS_ON, "No cards seen, or confidence too low to count"],
    ["with the feed, when nothing matched and Detailed Logs are off", true, false, NOTHING_IDENTIFIED, "No cards seen, or confidence too low to count"],
    ["with the feed, when nothing matched and Detailed Logs are not yet known", true, null, NOTHING_IDENTIFIED, "No cards seen, or confidence too low to count"],
  ])("says what keeps the archetypes unknown %s", async (_case, withFeed, detailedLogs, text, tip) => {
    const seen = Array.from({ length: 3 }, (_, i) => aMatch({ endedAt: now - i * 60_000, deckName: "Azorius Control", opponentName: `x${i}` }));
    withMatches(seen, { detailedLogs });
    if (withFeed) useAppStore.setState({ meta: paletteBundle({ d1: { name: "Mono Red", format: "standard", mode: "bo1", main: [[4, "Shock"]] } }) });
    await show();
    expect(screen.getByText("0 of 3 matches identified")).toBeTruthy();
    expect(document.querySelector(".matchups-rows p")?.textContent).toBe(text);
    expect(screen.getByText("3 still unknown").getAttribute("title")).toBe(tip);
  });
});
