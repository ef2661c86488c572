// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CARD_SITE_ORIGIN } from "../../cards/cardPages";
import { addDays, localDateOf } from "../../meta/calendar";
import { readSetsBundle, type SetsBundle } from "../../meta/setsReader";
import { SETS_UNAVAILABLE_MESSAGE } from "../../sets/setsFeed";
import { BANS_SNAPSHOT_KEY } from "../../sets/setsMemory";
import { useAppStore } from "../../store";
import { installFakeShell, type FakeShell } from "../../testing/fakeShell";
import { textsLeftEnglish } from "../../testing/languageSwitch";
import { aMatch } from "../../testing/matches";
import { resetPageStore } from "../../testing/pageStore";
import { paletteBundle } from "../../testing/paletteBundle";
import FormatHubPage, { HUB_UNAVAILABLE_MESSAGE } from "./FormatHubPage";

const ID = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
const inDays = (n: number) => addDays(localDateOf(Date.now()), n)!;

// Today's board: the Standard Bo1 decks run the cards of the coming rotation; "Up the Beanstalk" is
// played in Pioneer and Standard.
const meta = paletteBundle({
  "std-bo1-1": { name: "Simic Ramp", format: "standard", mode: "bo1", rank: 1, main: [[4, "Old Ramp"], [4, "Old Draw"], [4, "Up the Beanstalk"]] },
  "std-bo1-2": { name: "Mono Red", format: "standard", mode: "bo1", rank: 2, main: [[4, "Old Burn"], [20, "Mountain"]] },
  "std-bo1-3": { name: "Azorius Fresh", format: "standard", mode: "bo1", rank: 3, main: [[4, "Fresh Card"]] },
  "pio-bo1-1": { name: "Lotus Field", format: "pioneer", mode: "bo1", rank: 1, main: [[4, "Up the Beanstalk"]] },
});

interface Options {
  standard?: boolean;
  pioneer?: boolean;
  pioneerSets?: number;
  rotationInDays?: number;
  standardBans?: unknown[];
}

function hubBundle({ standard = true, pioneer = true, pioneerSets = 3, rotationInDays = 30, standardBans }: Options = {}): SetsBundle {
  const formats: Record<string, unknown> = {};
  if (standard) {
    formats.standard = {
      sets: [
        { code: "new", name: "Newest Set", exitRough: "Q1 2029", releasedAt: "2026-08-01", iconSvg: "https://svgs.scryfall.io/sets/new.svg" },
        { code: "mid", name: "Middle Set", exitRough: "Q1 2028", releasedAt: "2025-08-01", iconSvg: "http://svgs.scryfall.io/sets/mid.svg" },
        { code: "old", name: "Old Set", exitRough: "Q1 2027", releasedAt: "2024-08-01" },
        { code: "ol2", name: "Older Set", exitRough: "Q1 2027", releasedAt: "2024-04-01" },
      ],
      bans: standardBans ?? [
        { name: "Up the Beanstalk", scryfallId: ID(1), setCode: "woe", reason: "Too much card advantage" },
        { name: "  up the  BEANSTALK", setCode: "woe" },
        { name: "Nowhere Card", setCode: "woe" },
      ],
      rotation: { nextDate: inDays(rotationInDays), roughLabel: "Q1 2027", setCodes: ["old", "ol2"], cardNames: ["old ramp", "old draw", "old burn"] },
    };
  }
  if (pioneer) {
    formats.pioneer = {
      sinceDate: "2012-10-05",
      sets: Array.from({ length: pioneerSets }, (_, i) => ({ code: `p${i}`, name: `Pioneer Set ${i}`, releasedAt: "2020-01-01" })),
      bans: [],
    };
  }
  return readSetsBundle({ date: "2026-10-11", sets: [], formats })!;
}

let shell: FakeShell;
const refreshSets = vi.fn(async () => {});

function setStore(sets: SetsBundle | null, extra: Record<string, unknown> = {}) {
  resetPageStore(meta, {
    page: "formats",
    sets,
    setsLoading: false,
    setsError: null,
    banChanges: [],
    formatsFocusTab: null,
    trackerMatches: [],
    refreshSets,
    ...extra,
  } as never);
}

async function mount() {
  render(<FormatHubPage />);
  await act(async () => {});
}

const hub = () => document.querySelector(".format-hub") as HTMLElement;
const tabShown = () => hub()?.getAttribute("data-tab");
const setRows = () => [...document.querySelectorAll(".hub-set")].map((el) => el.getAttribute("data-set-code"));
const opened = () => shell.plugins.filter((p) => p.plugin === "opener" && p.op === "open_url").map((p) => p.args.url);

beforeEach(() => {
  localStorage.clear();
  refreshSets.mockClear();
  shell = installFakeShell();
  shell.pluginAnswers.set("opener.open_url", null);
  setStore(hubBundle());
});
afterEach(() => {
  cleanup();
  shell.remove();
});

describe("Format Hub states", () => {
  it.each([
    ["loading without a bundle", null, { setsLoading: true }, "Loading format hub…", null],
    ["before the first download", null, {}, "Loading format hub…", null],
    ["offline with nothing stored", null, { setsError: "Could not download the set radar." }, "Format hub offline", "Retry"],
    ["a feed without a formats block", readSetsBundle({ date: "2026-10-11", sets: [] })!, {}, "Format hub not in this feed", "Retry download"],
  ])("%s", async (_what, sets, extra, heading, retry) => {
    setStore(sets, extra);
    await mount();
    expect(document.body.textContent).toContain(heading);
    expect(hub()).toBeNull();
    if (retry) {
      fireEvent.click(screen.getByRole("button", { name: retry }));
      expect(refreshSets).toHaveBeenCalledTimes(1);
    }
  });

  it.each([
    ["the feed's own failure, in the hub's words", SETS_UNAVAILABLE_MESSAGE, HUB_UNAVAILABLE_MESSAGE],
    ["any other message as it stands", "Failed to load sets", "Failed to load sets"],
  ])("names what is missing offline: %s", async (_case, setsError, shown) => {
    setStore(null, { setsError });
    await mount();
    const text = document.querySelector(".page-error__message")!.textContent!;
    expect(text).toBe(shown);
    expect(text).not.toContain("set radar");
  });

  it("shows the error as text", async () => {
    setStore(null, { setsError: "<b>down</b>" });
    await mount();
    expect(document.querySelector(".page-error__message")!.textContent).toBe("<b>down</b>");
  });
});

describe("Format Hub head and Standard tab", () => {
  it("counts the pools and the cards that leave", async () => {
    await mount();
    const head = document.querySelector(".page-head p")!.textContent!;
    expect(head).toContain("Snapshot 2026-10-11 · Std 4 sets · 3 cards leave next · Pio 3 sets.");
  });

  it.each(["de", "it"] as const)("heads the page, the bans, the rotation and the decks at risk in %s", async (locale) => {
    setStore(hubBundle({ rotationInDays: 30 }), { trackerMatches: [aMatch({ deckId: "mine", deckName: "Simic Ramp" })] });
    await mount();
    const headings = ".format-hub-page h2, .format-hub-page h4, .format-hub-page .eyebrow";
    expect([...document.querySelectorAll(".format-hub-page h4")].map((h) => h.parentElement!.className)).toEqual([
      "hub-bans",
      "hub-rotation",
      "hub-roster",
      "hub-arsenal",
    ]);
    expect(textsLeftEnglish(document.body, locale, { within: headings })).toEqual([]);
  });

  it("names the next rotation and highlights the sets that leave in it", async () => {
    await mount();
    expect(document.querySelector(".hub-legality")!.textContent).toBe("4 sets are Standard-legal right now · next rotation Q1 2027 (2 sets leave, 3 cards).");
    const next = [...document.querySelectorAll(".hub-set.is-next")].map((el) => el.getAttribute("data-set-code"));
    expect(next).toEqual(["old", "ol2"]);
    const chip = document.querySelector('.hub-set[data-set-code="old"] .hub-set__exit')!;
    expect(chip.textContent).toBe("rotates Q1 2027");
    expect(chip.getAttribute("title")).toBe("Leaves Standard Q1 2027 — next rotation");
    expect(document.querySelector('.hub-set[data-set-code="new"] .hub-set__exit')!.getAttribute("title")).toBe("Leaves Standard Q1 2029");
  });

  it("shows set symbols over https only", async () => {
    await mount();
    expect(document.querySelector('.hub-set[data-set-code="new"] img')?.getAttribute("src")).toBe("https://svgs.scryfall.io/sets/new.svg");
    expect(document.querySelector('.hub-set[data-set-code="mid"] img')).toBeNull();
  });

  it.each([
    [45, true],
    [50, false],
  ])("a rotation %i days out shows its notice: %s", async (days, shown) => {
    setStore(hubBundle({ rotationInDays: days }));
    await mount();
    const notice = document.querySelector(".hub-rotation");
    expect(notice !== null).toBe(shown);
    if (notice) expect(notice.textContent).toContain(`· ${days}d3 cards leave Standard · most exposed: Simic Ramp, Mono Red`);
  });

  it("lists the board decks the rotation hurts, and a row opens its deck", async () => {
    await mount();
    const rows = [...document.querySelectorAll(".hub-roster .hub-row")];
    expect(document.querySelector(".hub-roster h4")!.textContent).toBe("Meta decks at rotation · 2");
    expect(rows.map((r) => r.textContent)).toEqual(["#1 Simic Ramp−2Old Draw, Old Ramp", "#2 Mono Red−1Old Burn"]);
    fireEvent.click(rows[1]);
    expect(useAppStore.getState()).toMatchObject({ page: "deck", selectedDeckId: "std-bo1-2" });
  });

  it("lists the user's decks at risk under their newest name", async () => {
    setStore(hubBundle(), {
      trackerMatches: [aMatch({ deckId: "mine", deckName: "Simic Ramp", startedAt: 2_000 }), aMatch({ deckId: "mine", deckName: "Ramp draft", startedAt: 1_000 })],
    });
    await mount();
    expect([...document.querySelectorAll(".hub-arsenal .hub-row")].map((r) => r.textContent)).toEqual(["Simic Ramp−2 · 2gOld Ramp, Old Draw"]);
  });
});

describe("Format Hub tabs", () => {
  it.each([
    ["standard", "standard"],
    ["pioneer", "pioneer"],
  ])("a pending ask for %s opens that tab and is cleared", async (asked, shown) => {
    setStore(hubBundle(), { formatsFocusTab: asked });
    await mount();
    expect(tabShown()).toBe(shown);
    expect(useAppStore.getState().formatsFocusTab).toBeNull();
  });

  it("switches on a later ask while open", async () => {
    await mount();
    fireEvent.click(screen.getByRole("tab", { name: "Pioneer" }));
    expect(tabShown()).toBe("pioneer");
    act(() => useAppStore.getState().openFormatHub("standard"));
    expect(tabShown()).toBe("standard");
    act(() => useAppStore.getState().openFormatHub("pioneer"));
    expect(tabShown()).toBe("pioneer");
  });

  it.each([
    ["only Pioneer", { standard: false }, "standard", "pioneer", ["Pioneer"]],
    ["only Standard", { pioneer: false }, "pioneer", "standard", ["Standard"]],
  ])("a block with %s opens on its one tab", async (_what, options, asked, shown, tabs) => {
    setStore(hubBundle(options), { formatsFocusTab: asked });
    await mount();
    expect(tabShown()).toBe(shown);
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(tabs);
  });

  it("shows the first 12 Pioneer sets until asked for all", async () => {
    setStore(hubBundle({ pioneerSets: 15 }), { formatsFocusTab: "pioneer" });
    await mount();
    expect(document.querySelector(".hub-legality")!.textContent).toBe("Pioneer is every expansion since Return to Ravnica (Oct 5, 2012) — 15 sets and counting.");
    expect(setRows()).toHaveLength(12);
    fireEvent.click(screen.getByRole("button", { name: "Show all 15 Pioneer sets" }));
    expect(setRows()).toHaveLength(15);
    fireEvent.click(screen.getByRole("button", { name: "Show fewer" }));
    expect(setRows()).toHaveLength(12);
    expect(screen.getByText("No banned cards — the format is clean.")).toBeTruthy();
  });

  it("offers no switch for 12 Pioneer sets", async () => {
    setStore(hubBundle({ pioneerSets: 12 }), { formatsFocusTab: "pioneer" });
    await mount();
    expect(setRows()).toHaveLength(12);
    expect(screen.queryByRole("button", { name: /Show all/ })).toBeNull();
  });
});

describe("Format Hub bans", () => {
  const banButton = (name: string) => within(document.querySelector(".hub-bans") as HTMLElement).getByText(name).closest("button")!;

  it("counts a card listed twice once and tells its reason", async () => {
    await mount();
    expect(document.querySelector(".hub-bans h4")!.textContent).toBe("Banned in Standard · 2");
    expect(banButton("Up the Beanstalk").getAttribute("title")).toBe(
      "Up the Beanstalk — banned\n\nToo much card advantage\nClick for Scryfall · shift-click for meta",
    );
    // A ban without a card id shows the letter box, not a lookup.
    expect(banButton("Nowhere Card").querySelector(".card-art-fallback")!.textContent).toBe("N");
  });

  it("opens the card's page, or the exact-name search without an id", async () => {
    await mount();
    fireEvent.click(banButton("Up the Beanstalk"));
    fireEvent.click(banButton("Nowhere Card"));
    await act(async () => {});
    expect(opened()).toEqual([`${CARD_SITE_ORIGIN}/card/${ID(1)}`, `${CARD_SITE_ORIGIN}/search?q=!%22Nowhere%20Card%22`]);
  });

  it("a shift-click opens the first deck that plays the card", async () => {
    await mount();
    fireEvent.click(banButton("Up the Beanstalk"), { shiftKey: true });
    // "Lotus Field" sorts first: by format, then mode, then rank.
    expect(useAppStore.getState()).toMatchObject({ page: "deck", selectedDeckId: "pio-bo1-1" });
    expect(opened()).toEqual([]);
  });

  it("a shift-click on a card off the board says so", async () => {
    await mount();
    fireEvent.click(banButton("Nowhere Card"), { shiftKey: true });
    expect(screen.getByRole("status").textContent).toBe("“Nowhere Card” is not on today’s meta board.");
    expect(useAppStore.getState().page).toBe("formats");
  });

  it("skips blank names", async () => {
    setStore(hubBundle({ standardBans: [{ name: "   ", setCode: "x" }, { name: "Real Ban", setCode: "x" }] }));
    await mount();
    expect([...document.querySelectorAll(".hub-ban__name")].map((el) => el.textContent)).toEqual(["Real Ban"]);
  });

  it("marks the ban news seen on opening", async () => {
    setStore(hubBundle(), { banChanges: [{ format: "standard", added: [{ name: "Up the Beanstalk", setCode: "woe" }], removed: [] }] });
    await mount();
    expect(useAppStore.getState().banChanges).toEqual([]);
    expect(JSON.parse(localStorage.getItem(BANS_SNAPSHOT_KEY)!)).toEqual({ standard: ["nowhere card", "up the beanstalk"], pioneer: [], spelled: { "nowhere card": "Nowhere Card", "up the beanstalk": "Up the Beanstalk" } });
  });
});
