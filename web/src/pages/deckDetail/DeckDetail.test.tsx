// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { serviceCard } from "../../cards/arena/testDoubles.test-helpers";
import type { DeckEntry, MetaBundle } from "../../meta/bundleTypes";
import { useAppStore } from "../../store";
import { aMatch } from "../../testing/matches";
import { DECK_RUNS_KEY } from "../../tracker/localTables";
import type { TrackedMatch } from "../../tracker/types";
import { deckSummaries } from "../stats/deckSummaries";
import { DeckDetail } from "./DeckDetail";
import { installDeckFeatures } from "./install";

installDeckFeatures();

const initial = useAppStore.getState();
const requests: string[] = [];
const names: Record<number, string> = { 1: "Ember Pup", 2: "Shock", 3: "Mountain", 4: "Play with Fire", 5: "Duress", 6: "Fire // Ice" };
const types: Record<number, string> = { 3: "Basic Land — Mountain", 2: "Instant", 4: "Instant", 5: "Sorcery", 6: "Instant // Instant" };

// The card-data service: the game card ids above answer card objects, every other request a 404.
function cardService(url: string): Response {
  requests.push(url);
  const id = Number(/\/cards\/arena\/(\d+)$/.exec(url)?.[1]);
  if (!names[id]) return new Response(JSON.stringify({ object: "error", status: 404 }), { status: 404 });
  const body = serviceCard(id, { name: names[id], type_line: types[id] ?? "Creature — Elemental Dog", mana_cost: "{R}", cmc: id === 3 ? 0 : 1, color_identity: ["R"] });
  return new Response(JSON.stringify(body), { status: 200, headers: { "content-type": "application/json" } });
}

function ranked(id: string, name: string, format: string, main: [number, string][], side: [number, string][] = []): DeckEntry {
  return {
    id,
    name,
    format,
    mode: "bo1",
    colors: ["R"],
    archetype: name,
    description: "",
    mainboard: main.map(([count, n]) => ({ count, name: n })),
    sideboard: side.map(([count, n]) => ({ count, name: n })),
    matchups: [],
    sideboardGuide: [],
    sources: [],
    metaShare: 12,
  };
}

const redDeck = ranked("std-red", "Mono-Red Aggro", "standard", [[4, "Ember Pup"], [4, "Shock"], [4, "Play with Fire"], [8, "Mountain"]], [[2, "Duress"]]);
const meta: MetaBundle = {
  date: "2026-06-10",
  decksPerFormat: 8,
  formats: [{ id: "standard", name: "Standard", featured: true, shortLabel: "STD", bo1DeckIds: ["std-red"], bo3DeckIds: ["std-red"], metaNotes: "" }],
  decks: Object.assign(Object.create(null), { "std-red": redDeck }),
  tournaments: [],
  sources: [],
};

const copies = (id: number, n: number) => Array.from({ length: n }, () => id);
const listA = [...copies(1, 4), ...copies(2, 4), ...copies(4, 4), ...copies(3, 8)];
const listB = [...copies(1, 4), ...copies(2, 2), ...copies(4, 4), ...copies(3, 8), ...copies(6, 2)];
const hour = 3_600_000;
const base = Date.UTC(2026, 5, 1, 12);

function played(n: number, hash: string, main: number[], side: number[], fields: Partial<TrackedMatch> = {}): TrackedMatch {
  return aMatch({ deckId: "deck-1", deckName: "Red Deck", deckHash: hash, deckMain: main, deckSide: side, startedAt: base + n * hour, endedAt: base + n * hour + 600_000, eventId: "Traditional_Ladder", ...fields });
}

let clipboard: string[] = [];

beforeEach(() => {
  localStorage.clear();
  requests.length = 0;
  clipboard = [];
  useAppStore.setState(initial, true);
  vi.stubGlobal("fetch", vi.fn(async (input: RequestInfo | URL) => cardService(String(input))));
  Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText: async (t: string) => void clipboard.push(t) } });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function show(matches: TrackedMatch[], extra: { runs?: Map<string, number>; onBack?: () => void; meta?: MetaBundle | null } = {}) {
  useAppStore.setState({ meta: extra.meta === undefined ? meta : extra.meta, trackerMatches: matches });
  let runs = extra.runs ?? new Map<string, number>();
  const [deck] = deckSummaries(matches, runs);
  const view = render(<DeckDetail deck={deck} onBack={extra.onBack ?? (() => {})} runs={runs} onRunsChange={(r) => (runs = r)} now={base + 100 * hour} />);
  return { view, runs: () => runs, deck };
}

describe("deck detail", () => {
  it("shows both builds with the current one on the newest match's build, their swaps and the clinic", async () => {
    // Played on A, then B, then A again.
    const matches = [played(3, "A", listA, [5, 5]), played(2, "B", listB, [5]), played(1, "A", listA, [5, 5])];
    show(matches);
    await waitFor(() => expect(screen.getByText("Version history · 2 builds")).toBeTruthy(), { timeout: 8000 });
    const rows = [...document.querySelectorAll(".build-row")];
    expect(rows.map((r) => r.querySelector("strong")?.textContent)).toEqual(["Build 2", "Build 1 · current"]);
    await waitFor(() => expect(within(rows[0] as HTMLElement).getByTitle("+2 Fire // Ice")).toBeTruthy(), { timeout: 8000 });
    expect(within(rows[0] as HTMLElement).getByTitle("−2 Shock")).toBeTruthy();
    expect(within(rows[0] as HTMLElement).getByTitle("−1 SB Duress")).toBeTruthy();
    await waitFor(() => expect(screen.getByText("Same 20 as Mono-Red Aggro")).toBeTruthy(), { timeout: 8000 });
    fireEvent.click(screen.getByText("Copy diff"));
    await waitFor(() => expect(screen.getByText("Copied!")).toBeTruthy());
    expect(clipboard[0]).toBe("Red Deck vs Mono-Red Aggro (standard BO1)\nMain: same 20\nSide: same 2\n— Marrowlight · real ranked lists only, no invented cards");
    expect(screen.getByText("No matching meta list today")).toBeTruthy();
    expect(screen.getByText("Open ranked list")).toBeTruthy();
  }, 30_000);

  it("names ids no source knows as Card #{id}, counts them once the lookups end and keeps Copy decklist off", async () => {
    show([played(1, "A", [...listA, 4242], [])]);
    await waitFor(() => expect(screen.getByText("1 card not found")).toBeTruthy(), { timeout: 8000 });
    expect(screen.getAllByText("Card #4242").length).toBeGreaterThan(0);
    const copy = screen.getByText("Copy decklist") as HTMLButtonElement;
    expect(copy.disabled).toBe(true);
    expect(copy.title).toMatch(/^1 card not found — /);
    expect(screen.queryByText(/Resolving \d+ card name/)).toBeNull();
  });

  it("copies the decklist as import text once every card has a name", async () => {
    show([played(1, "A", listB, [5, 5])]);
    const copy = (await screen.findByText("Copy decklist", {}, { timeout: 8000 })) as HTMLButtonElement;
    await waitFor(() => expect(copy.disabled).toBe(false), { timeout: 8000 });
    fireEvent.click(copy);
    await screen.findByText("Decklist copied — paste it anywhere (Arena, Discord, forums).");
    expect(clipboard[0]).toBe("Deck\n4 Ember Pup\n2 Fire // Ice\n4 Play with Fire\n2 Shock\n8 Mountain\n\nSideboard\n2 Duress");
  });

  it("starts a fresh run that hides the older matches until the next one, peeks and ends it", async () => {
    const shown = show([played(1, "A", listA, [])]);
    fireEvent.click(screen.getByText("Start fresh run"));
    expect(shown.runs().has("deck-1")).toBe(true);
    expect(Object.keys(JSON.parse(localStorage.getItem(DECK_RUNS_KEY) ?? "{}"))).toEqual(["deck-1"]);
    cleanup();
    const again = show([played(1, "A", listA, [])], { runs: shown.runs() });
    expect(screen.getByText("Fresh run started")).toBeTruthy();
    expect(screen.getByText(/— 1 earlier match hidden\.$/)).toBeTruthy();
    fireEvent.click(screen.getByText("Peek at full history"));
    expect(screen.queryByText("Fresh run started")).toBeNull();
    fireEvent.click(screen.getByText("End run · show full history"));
    expect(again.runs().size).toBe(0);
    expect(localStorage.getItem(DECK_RUNS_KEY)).toBe("{}");
  });

  it("says there is nothing honest to compare a Historic deck to, and deletes a deck's history after asking", async () => {
    const deleteMatches = vi.fn(async () => {});
    useAppStore.setState({ deleteMatches });
    const onBack = vi.fn();
    const matches = [played(2, "A", listA, [], { eventId: "Historic_Ladder" }), played(1, "A", listA, [], { eventId: "Historic_Ladder" })];
    show(matches, { onBack });
    expect(await screen.findByText("Nothing honest to compare this to")).toBeTruthy();
    expect(screen.getByText(/This is a Historic deck/)).toBeTruthy();
    fireEvent.click(screen.getByText("Delete deck history"));
    await act(async () => {
      fireEvent.click(screen.getByText("Really delete 2 matches"));
    });
    expect(deleteMatches).toHaveBeenCalledWith(matches.map((m) => m.matchId));
    expect(onBack).toHaveBeenCalled();
  });

  // Offline (no feed yet) or a feed without lists: the detail says so once, in its actions, and shows
  // no comparison panel with controls that compare nothing.
  it.each([
    ["offline, without a feed", null],
    ["with a feed that has no ranked list", { ...meta, formats: [{ ...meta.formats[0], bo1DeckIds: [], bo3DeckIds: [] }], decks: Object.create(null) }],
  ])("shows no clinic %s", async (_case, bundle) => {
    show([played(1, "A", listA, [5, 5])], { meta: bundle as MetaBundle | null });
    await waitFor(() => expect(document.querySelector(".build-row, .version-history, .match-history")).toBeTruthy(), { timeout: 8000 });
    expect(screen.getByText("No matching meta list today")).toBeTruthy();
    await act(async () => {});
    expect(document.querySelector(".clinic")).toBeNull();
    expect(screen.queryByText("Copy diff")).toBeNull();
    expect(screen.queryByText("Show cards off")).toBeNull();
  });
});
