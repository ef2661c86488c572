// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ARENA_META_KEY, createArenaMetaCache, type ArenaMetaCache } from "../cards/arena/arenaMeta";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { installSteppedFrames, type SteppedFrames } from "../testing/steppedFrames";
import OverlayApp from "./OverlayApp";
import { flushPrefsEvent } from "./overlayPrefs";
import { arenaCardSeam, connectCompanionServices, metaGuessSeam } from "./services";

const NOW = new Date(2026, 6, 15, 20, 0).getTime();
const ART_ID = "0a1b2c3d-0000-4000-8000-00000000000a";

// Card meta as the card cache stores it, by game card id.
const CARDS: Record<number, Record<string, unknown>> = {
  1: { name: "Heartfire Hero", typeLine: "Creature — Mouse Soldier", isLand: false, cmc: 1, manaCost: "{R}", colorIdentity: ["R"], scryfallId: ART_ID },
  2: { name: "Emberheart Challenger", typeLine: "Creature — Mouse Warrior", isLand: false, cmc: 2, manaCost: "{1}{R}", colorIdentity: ["R"] },
  3: { name: "Monstrous Rage", typeLine: "Instant", isLand: false, cmc: 1, manaCost: "{R}", colorIdentity: ["R"] },
  4: { name: "Mountain", typeLine: "Basic Land — Mountain", isLand: true, cmc: 0, colorIdentity: ["R"] },
  5: { name: "Arclight Phoenix", typeLine: "Creature — Phoenix", isLand: false, cmc: 4, manaCost: "{3}{R}", colorIdentity: ["R"] },
  6: { name: "Treasure Cruise", typeLine: "Sorcery", isLand: false, cmc: 8, manaCost: "{7}{U}", colorIdentity: ["U"] },
  7: { name: "Consider", typeLine: "Instant", isLand: false, cmc: 1, manaCost: "{U}", colorIdentity: ["U"] },
  8: { name: "Deep-Cavern Bat", typeLine: "Creature — Bat", isLand: false, cmc: 2, manaCost: "{1}{B}", colorIdentity: ["B"] },
  9: { name: "Go for the Throat", typeLine: "Instant", isLand: false, cmc: 2, manaCost: "{1}{B}", colorIdentity: ["B"] },
};

const list = (...names: string[]) => names.map((name) => ({ name, count: 4 }));
const BUNDLE = {
  date: "2026-07-15",
  formats: [
    { id: "standard", name: "Standard", featured: false, bo1DeckIds: ["boros", "dimir"] },
    { id: "pioneer", name: "Pioneer", featured: true, bo1DeckIds: ["phoenix"] },
  ],
  decks: {
    boros: { name: "Boros Mice", archetype: "Boros Mice", format: "standard", mode: "bo1", colors: ["R", "W"], mainboard: list("Heartfire Hero", "Emberheart Challenger", "Monstrous Rage", "Mountain") },
    dimir: { name: "Dimir Midrange", archetype: "Dimir Midrange", format: "standard", mode: "bo1", colors: ["U", "B"], mainboard: list("Deep-Cavern Bat", "Go for the Throat", "Consider") },
    phoenix: { name: "Izzet Phoenix", archetype: "Izzet Phoenix", format: "pioneer", mode: "bo1", colors: ["U", "R"], mainboard: list("Arclight Phoenix", "Treasure Cruise", "Consider") },
  },
};

function seed(bundle: unknown = BUNDLE): ArenaMetaCache {
  localStorage.clear();
  localStorage.setItem(ARENA_META_KEY, JSON.stringify(CARDS));
  localStorage.setItem("kst.meta.lastGood", typeof bundle === "string" ? bundle : JSON.stringify(bundle));
  return createArenaMetaCache({
    fetch: async () => {
      throw new Error("offline");
    },
    nameTable: async () => new Map(),
  });
}

const guessOf = (cache: ArenaMetaCache, seen: number[], eventId: string, basics: string[] = []) => {
  const seam = metaGuessSeam(cache);
  return seam.guess({ seen, basics, eventId, bestOf: 1, meta: seam.lastGoodMeta() });
};

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe("the archetype guess from the stored meta copy", () => {
  it.each([
    ["a Standard queue names the Standard deck", [1, 2, 3], "Ladder", "Boros Mice"],
    ["a Pioneer queue names the Pioneer deck", [5, 6, 7], "Explorer_Ladder", "Izzet Phoenix"],
    ["an event of unknown format takes the featured format", [5, 6, 7], "SomethingNew_Weekend", "Izzet Phoenix"],
    ["a Standard queue is never named from the Pioneer lists", [5, 6], "Ladder", undefined],
  ])("%s", (_name, seen, eventId, archetype) => {
    const guess = guessOf(seed(), seen, eventId);
    expect(guess?.archetype).toBe(archetype);
    if (archetype) expect(guess!.confidence).toBeGreaterThanOrEqual(0.35);
  });

  it.each([["{not json"], [JSON.stringify({ formats: [], decks: { a: { name: "A" } } })], [JSON.stringify({ formats: [{ id: "standard" }], decks: {} })], [JSON.stringify([1])]])(
    "has no meta copy to read from %s",
    (stored) => {
      const cache = seed(stored);
      expect(metaGuessSeam(cache).lastGoodMeta()).toBeUndefined();
      expect(guessOf(cache, [1, 2, 3], "Ladder")).toBeNull();
    },
  );

  it("knows the formats the meta does not track", () => {
    const seam = metaGuessSeam(seed());
    expect(["Historic_Ladder", "Traditional_Alchemy_Play", "Brawl", "Ladder", "Unknown"].map(seam.isUntrackedFormat)).toEqual([true, true, true, false, false]);
  });

  it("counts past matches against the archetype each reads like in its own format", () => {
    const seam = metaGuessSeam(seed());
    const past = (matchId: string, eventId: string, result: string, opponentSeen: number[]) => ({
      matchId,
      startedAt: NOW - 1000,
      endedAt: NOW,
      eventId,
      result,
      opponentSeen,
    });
    const rows = seam.archetypeSplits([
      past("a", "Ladder", "win", [1, 2, 3]),
      past("b", "Play", "loss", [1, 2]),
      past("c", "Explorer_Ladder", "win", [5, 6, 7]),
      past("d", "Ladder", "win", [5, 6, 7]),
    ]);
    const named = Object.fromEntries(rows.map((r) => [r.archetype, [r.wins, r.losses]]));
    expect(named["Boros Mice"]).toEqual([1, 1]);
    expect(named["Izzet Phoenix"]).toEqual([1, 0]);
  });
});

describe("card meta from the card cache", () => {
  it("gives name, type, land, cost, mana value and art on the image host, and the same view each time", () => {
    const seam = arenaCardSeam(seed());
    expect(seam.metaOf(1)).toEqual({
      name: "Heartfire Hero",
      typeLine: "Creature — Mouse Soldier",
      isLand: false,
      cmc: 1,
      manaCost: "{R}",
      artUrl: `https://cards.scryfall.io/art_crop/front/0/a/${ART_ID}.jpg`,
    });
    expect(seam.metaOf(1)).toBe(seam.metaOf(1));
    expect(seam.metaOf(4)).toMatchObject({ name: "Mountain", isLand: true });
    expect(seam.metaOf(4)?.artUrl).toBeUndefined();
    expect(seam.metaOf(99)).toBeUndefined();
  });

  it("looks up ids it does not know and settles when the lookup fails", async () => {
    const cache = seed();
    await arenaCardSeam(cache).resolve([99, 100]);
    expect(cache.peekArenaMeta(99)).toBeNull();
  });
});

describe("the overlay on the real services", () => {
  let shell: FakeShell;
  let frames: SteppedFrames;
  let disconnect: (() => void) | undefined;
  afterEach(() => {
    disconnect?.();
    disconnect = undefined;
    flushPrefsEvent();
    shell?.remove();
    vi.unstubAllGlobals();
  });

  it("names cards from the cache and reads the opponent's deck, with the session record from the history", async () => {
    const cache = seed();
    localStorage.setItem("kst.prefs", JSON.stringify({ overlayWindowModeChosen: true, overlayStartExpanded: true }));
    shell = installFakeShell("overlay");
    frames = installSteppedFrames();
    const live = {
      matchId: "m1",
      phase: "playing",
      startedAt: Date.now() - 60_000,
      eventId: "Ladder",
      bestOf: 1,
      opponentName: "Rival",
      deckId: "d1",
      library: [
        { grpId: 1, remaining: 3, total: 4 },
        { grpId: 4, remaining: 16, total: 17 },
      ],
      libraryTotal: 40,
      opponentSeen: [1, 2, 3],
      turn: 3,
    };
    const history = [0, 1, 2].map((i) => ({
      matchId: `h${i}`,
      startedAt: Date.now() - (i + 2) * 3_600_000,
      endedAt: Date.now() - (i + 1) * 3_600_000,
      eventId: "Ladder",
      result: i === 1 ? "loss" : "win",
      deckId: "d1",
      opponentSeen: [1, 2, 3],
    }));
    shell.answers.set("tracker_live", live);
    shell.answers.set("tracker_matches", history);
    shell.answers.set("overlay_get_geometry", null);
    shell.answers.set("overlay_layer_geometry", null);
    for (const cmd of ["overlay_set_window_mode", "overlay_set_click_through", "overlay_save_geometry", "overlay_set_extent"]) shell.answers.set(cmd, null);
    shell.windowValues.set("outerSize", { width: 250, height: 300 });
    shell.windowValues.set("outerPosition", { x: 40, y: 60 });
    disconnect = connectCompanionServices(cache);
    const view = render(<OverlayApp />);
    await act(async () => {});
    await act(async () => frames.step());
    await act(async () => {});
    const row = (id: number) => view.container.querySelector(`[data-grp="${id}"]`) as HTMLElement;
    expect(row(1).textContent).toContain("Heartfire Hero");
    expect(row(1).querySelector(".overlay-row__chance")?.textContent).toBe("7.5%");
    expect(row(4).querySelector(".overlay-row__chance")?.textContent).toBe("40%");
    expect(view.container.querySelector(".overlay-bar__guess")?.textContent).toMatch(/^ · Boros Mice \d+% · 67% \(2–1\)$/);
    fireEvent.click(screen.getByRole("tab", { name: /Opponent · 3/ }));
    expect(view.container.querySelector(".overlay-reads")?.textContent).toBe("Reads like Boros Mice · you 2–1 (67%) on this deck");
  });
});
