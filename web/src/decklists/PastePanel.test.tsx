// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cardService, namedCardKey, type NamedCardFacts } from "../cards/cardService";
import type { DeckEntry, MetaBundle } from "../meta/bundleTypes";
import { useAppStore } from "../store";
import { copyText } from "./clipboard";
import { comparePasted, PastePanel, unknownNamesLine } from "./PastePanel";

const initial = useAppStore.getState();
const known: Record<string, NamedCardFacts> = {
  opt: { name: "Opt", scryfallId: "00000000-0000-4000-8000-000000000001", typeLine: "Instant", manaCost: "{U}", cmc: 1 },
  island: { name: "Island", scryfallId: "00000000-0000-4000-8000-000000000002", typeLine: "Basic Land — Island", manaCost: "", cmc: 0 },
  "fable of the mirror-breaker // reflection of kiki-jiki": {
    name: "Fable of the Mirror-Breaker // Reflection of Kiki-Jiki",
    scryfallId: "00000000-0000-4000-8000-000000000003",
    typeLine: "Enchantment — Saga // Enchantment Creature — Goblin Shaman",
    manaCost: "{2}{R}",
    cmc: 3,
  },
};
const answer = async (names: readonly string[]) => Object.fromEntries(names.map((n) => [namedCardKey(n), known[namedCardKey(n)] ?? null]));

const deck: DeckEntry = {
  id: "std-opt",
  name: "Izzet Opt",
  format: "standard",
  mode: "bo1",
  colors: ["U"],
  archetype: "Izzet Opt",
  description: "",
  mainboard: [
    { count: 4, name: "Opt" },
    { count: 4, name: "Island" },
  ],
  sideboard: [],
  matchups: [],
  sideboardGuide: [],
  sources: [],
};
const meta: MetaBundle = {
  date: "2026-06-10",
  decksPerFormat: 8,
  formats: [{ id: "standard", name: "Standard", featured: true, shortLabel: "STD", bo1DeckIds: ["std-opt"], bo3DeckIds: [], metaNotes: "" }],
  decks: Object.assign(Object.create(null), { "std-opt": deck }),
  tournaments: [],
  sources: [],
};

beforeEach(() => useAppStore.setState({ ...initial, meta }, true));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("paste panel", () => {
  it("merges names of one card, lists unknown ones and counts skipped lines", async () => {
    const r = await comparePasted("Deck\r\n2 Opt\r\n2 OPT (XLN) 65\r\nwhat is this\r\n4 Islnd\r\n4 Island\r\n\r\nSideboard\r\n1 Islnd", answer);
    expect(r.main.map((e) => [e.name, e.count, e.land])).toEqual([
      ["Opt", 4, false],
      ["Island", 4, true],
    ]);
    expect([r.skipped, r.unknown]).toEqual([1, ["Islnd"]]);
    const failing = await comparePasted("4 Opt", async () => Promise.reject(new Error("offline")));
    expect([failing.main, failing.unknown]).toEqual([[], ["Opt"]]);
  });

  it.each([
    [["A", "B"], "Not recognized: A, B — check the spelling; those cards are left out."],
    [["A", "B", "C", "D", "E", "F", "G", "H"], "Not recognized: A, B, C, D, E, F +2 more — check the spelling; those cards are left out."],
  ])("writes the unknown names %j", (names, line) => expect(unknownNamesLine(names)).toBe(line));

  it("compares a pasted list with the closest ranked list and shows unknown names as text", async () => {
    vi.spyOn(cardService, "lookupNamedCards").mockImplementation(answer);
    render(<PastePanel />);
    fireEvent.click(screen.getByText("Paste a list ▾"));
    const compare = screen.getByText("Compare") as HTMLButtonElement;
    expect(compare.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText("Pasted decklist"), { target: { value: "4 Opt\n4 Island\n1 <img src=x onerror=alert(1)>" } });
    fireEvent.click(compare);
    await screen.findByText("Same 8 as Izzet Opt");
    expect(screen.getByText("Not recognized: <img src=x onerror=alert(1)> — check the spelling; those cards are left out.")).toBeTruthy();
    expect(document.querySelector(".paste-panel img")).toBeNull();
    fireEvent.change(screen.getByLabelText("Pasted decklist"), { target: { value: "nothing here" } });
    fireEvent.click(screen.getByText("Compare"));
    await waitFor(() => expect(screen.getByText("Nothing usable parsed — paste “4 Card Name” lines (Arena’s Export button) and compare again.")).toBeTruthy());
    expect(screen.getByText("1 line skipped")).toBeTruthy();
  });
});

describe("clipboard copy", () => {
  it("falls back to the document's copy command when the platform clipboard refuses", async () => {
    Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText: async () => Promise.reject(new Error("denied")) } });
    const copied: string[] = [];
    const exec = vi.fn(() => {
      copied.push((document.activeElement as HTMLTextAreaElement | null)?.value ?? (document.querySelector("textarea") as HTMLTextAreaElement).value);
      return true;
    });
    Object.defineProperty(document, "execCommand", { configurable: true, value: exec });
    expect(await copyText("Deck\n4 Opt")).toBe(true);
    expect(copied).toEqual(["Deck\n4 Opt"]);
    expect(document.querySelector("textarea")).toBeNull();
    exec.mockReturnValue(false);
    expect(await copyText("x")).toBe(false);
  });
});
