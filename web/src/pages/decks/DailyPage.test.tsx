// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { MetaBundle } from "../../meta/bundleTypes";
import { utcDateOf } from "../../meta/calendar";
import { metaFeedSettings } from "../../meta/metaService";
import { setsFeedSettings } from "../../sets/setsFeed";
import { decksForMode } from "../../meta/metaModel";
import { readPrefs } from "../../prefs/prefs";
import { useAppStore } from "../../store";
import { fixtureBundle } from "../../testing/metaPages";
import { aMatch, aStatus } from "../../testing/matches";
import { resetPageStore } from "../../testing/pageStore";
import { startSiteDouble, type SiteDouble } from "../../testing/siteDouble";
import { buildSiteFixture } from "../../testing/siteFixture";
import DailyPage from "./DailyPage";
import { LAST_OPEN_KEY } from "./digest";
import { setArchetypeRecordSource } from "./records";

// Downloads from the doubles on a busy machine: a generous bound, not a measure.
const NETWORK = { timeout: 15_000 };

const fixture = buildSiteFixture({ seed: 21, days: 2, today: utcDateOf(Date.now()) });
const bundle = fixtureBundle(fixture);
const standard = bundle.formats.find((f) => f.id === "standard")!;
let double: SiteDouble;

beforeAll(async () => {
  double = await startSiteDouble(fixture);
});
afterAll(async () => {
  await double.close();
});
beforeEach(() => {
  localStorage.clear();
  metaFeedSettings.sites = [double.site("primary"), double.site("mirror")];
  metaFeedSettings.timeoutMs = 8_000;
  // The sets feed, which every meta refresh runs after it, reads the same doubles.
  setsFeedSettings.sites = metaFeedSettings.sites;
  setsFeedSettings.timeoutMs = 8_000;
  resetPageStore(bundle);
});
afterEach(async () => {
  // Lets the history downloads the page started end before the doubles go away.
  await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
  cleanup();
  setArchetypeRecordSource(null);
  delete metaFeedSettings.sites;
  delete metaFeedSettings.timeoutMs;
  delete setsFeedSettings.sites;
  delete setsFeedSettings.timeoutMs;
});

const cardIds = () => [...document.querySelectorAll(".board .deck-card")].map((el) => el.getAttribute("data-deck-id"));

async function mount() {
  const view = render(<DailyPage />);
  await act(async () => {});
  return view;
}

describe("Decks page", { timeout: 30_000 }, () => {
  it("shows the featured format's board in rank order, and the other mode's order after a switch", async () => {
    await mount();
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe(`Today’s lists · ${bundle.date}`);
    expect(cardIds()).toEqual(decksForMode(standard, "bo1", bundle.decks).map((d) => d.id));
    expect(screen.getByText("Standard · top 8 · BO1")).toBeTruthy();
    const top = decksForMode(standard, "bo1", bundle.decks)[0];
    expect(document.querySelector(".deck-to-beat")?.getAttribute("data-deck-id")).toBe(top.id);
    // The kicker's two labels read apart, not as one run of words.
    expect(document.querySelector(".deck-to-beat__kicker")?.textContent).toMatch(/^Deck to beat · Standard meta · BO1 Tier \d/);
    act(() => useAppStore.getState().setMode("bo3"));
    expect(cardIds()).toEqual(decksForMode(standard, "bo3", bundle.decks).map((d) => d.id));
  });

  it("replaces a stored format the bundle lacks with its default, and stores that", async () => {
    const standardOnly: MetaBundle = { ...bundle, formats: [standard] };
    resetPageStore(standardOnly, { dailyFormatId: "pioneer" });
    await mount();
    expect(useAppStore.getState().dailyFormatId).toBe("standard");
    expect(readPrefs().lastFormatId).toBe("standard");
  });

  it("filters by tier, colours and text, and says so when nothing is left", async () => {
    await mount();
    const board = decksForMode(standard, "bo1", bundle.decks);
    fireEvent.click(screen.getByRole("button", { name: "T2" }));
    expect(cardIds()).toEqual(board.filter((d) => d.tier === 2).map((d) => d.id));
    fireEvent.click(screen.getByRole("button", { name: "All tiers" }));
    fireEvent.change(screen.getByLabelText("Search decks"), { target: { value: "no deck is called this" } });
    expect(screen.getByText("No decks match these filters.")).toBeTruthy();
  });

  it("opens a deck from its card with a click or a key, and the Format page from the deck to beat", async () => {
    await mount();
    const second = document.querySelectorAll(".board .deck-card")[1] as HTMLElement;
    fireEvent.keyDown(second, { key: "Enter" });
    expect(useAppStore.getState()).toMatchObject({ page: "deck", selectedDeckId: second.getAttribute("data-deck-id") });
    fireEvent.click(screen.getByRole("button", { name: "Format details" }));
    expect(useAppStore.getState()).toMatchObject({ page: "format", selectedFormatId: "standard" });
  });

  it("marks the moves of the stored diff on the cards", async () => {
    const board = decksForMode(standard, "bo1", bundle.decks);
    resetPageStore(bundle, {
      metaDiff: {
        previousDate: fixture.dates[0],
        changes: [{ formatId: "standard", formatName: "Standard", mode: "bo1", rose: [board[2].name], fell: [board[3].name], entered: [board[4].name], left: [] }],
      },
    });
    await mount();
    const chipOf = (i: number) => document.querySelectorAll(".board .deck-card")[i].querySelector(".move-chip")?.textContent;
    expect([chipOf(0), chipOf(2), chipOf(3), chipOf(4)]).toEqual([undefined, "↑ rising", "↓ falling", "+ new"]);
  });

  it("shows a record against an archetype once a source answers one, opening Matchups without the deck", async () => {
    const board = decksForMode(standard, "bo1", bundle.decks);
    const target = board[1];
    setArchetypeRecordSource((_state, q) => (q.archetype === (target.archetype || target.name) ? { wins: 3, losses: 1 } : { wins: 0, losses: 0 }));
    await mount();
    const chips = document.querySelectorAll(".board .record-chip");
    expect(chips.length).toBe(1);
    expect(chips[0].textContent).toBe("you 3–1");
    expect(chips[0].className).toContain("favor-favored");
    fireEvent.click(chips[0]);
    expect(useAppStore.getState()).toMatchObject({ page: "matchups", matchupsFocusTag: target.archetype || target.name, selectedDeckId: null });
  });

  it("renders feed text as text", async () => {
    const id = standard.bo1DeckIds[0];
    const hostile: MetaBundle = {
      ...bundle,
      decks: Object.assign(Object.create(null), bundle.decks, {
        [id]: { ...bundle.decks[id], name: '<img src="x" onerror="window.hacked=1">', description: "<b>bold</b>" },
      }),
    };
    resetPageStore(hostile);
    await mount();
    expect(document.querySelector('img[src="x"]')).toBeNull();
    expect(within(document.querySelector(".deck-to-beat") as HTMLElement).getByText("<b>bold</b>")).toBeTruthy();
  });

  it("shows the digest since the last visit and the history timeline after idle time", async () => {
    const board = decksForMode(standard, "bo1", bundle.decks);
    localStorage.setItem(LAST_OPEN_KEY, String(Date.now() - 3 * 3_600_000));
    resetPageStore(bundle, {
      metaDiff: { previousDate: null, changes: [{ formatId: "standard", formatName: "Standard", mode: "bo1", rose: [board[1].name], fell: [], entered: [], left: [] }] },
    });
    await mount();
    expect(await screen.findByText("Since last open", undefined, NETWORK)).toBeTruthy();
    expect(screen.getByText(`Rising: ${board[1].name}`)).toBeTruthy();
    expect(await screen.findByText("Standard · BO1 · last ~30 days", undefined, NETWORK)).toBeTruthy();
    expect(double.log.some((r) => r.path === "/meta/history.json" && /^t=\d+$/.test(r.query))).toBe(true);
    expect(document.querySelectorAll(".meta-timeline__row").length).toBe(5);
  });

  it("switches format from the tabs and remembers the choice", async () => {
    await mount();
    fireEvent.click(screen.getByRole("tab", { name: "PIO" }));
    const pioneer = bundle.formats.find((f) => f.id === "pioneer")!;
    expect(cardIds()).toEqual(decksForMode(pioneer, "bo1", bundle.decks).map((d) => d.id));
    expect(useAppStore.getState().dailyFormatId).toBe("pioneer");
    expect(readPrefs().lastFormatId).toBe("pioneer");
  });

  it("records this visit 1.5 s after the page opens, and not when it is left sooner", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    try {
      vi.setSystemTime(Date.UTC(2026, 11, 16, 12));
      localStorage.setItem(LAST_OPEN_KEY, "1000");
      const early = render(<DailyPage />);
      await act(async () => vi.advanceTimersByTime(1_000));
      early.unmount();
      await act(async () => vi.advanceTimersByTime(5_000));
      expect(localStorage.getItem(LAST_OPEN_KEY)).toBe("1000");
      render(<DailyPage />);
      await act(async () => vi.advanceTimersByTime(1_500));
      expect(localStorage.getItem(LAST_OPEN_KEY)).toBe(String(Date.UTC(2026, 11, 16, 12) + 7_500));
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["no status (outside the program)", null, 0, false],
    ["a log not found yet", aStatus({ logFound: false }), 0, true],
    ["detailed logs off", aStatus({ detailedLogs: false }), 3, true],
    ["no match yet", aStatus(), 0, true],
    ["eight matches on a healthy log", aStatus({ matchesRecorded: 8 }), 8, false],
  ])("shows the tracker's onboarding card above today's lists while the tracker needs setting up: %s", async (_name, status, count, shown) => {
    resetPageStore(bundle, { trackerStatus: status, trackerMatches: Array.from({ length: count }, () => aMatch()) });
    await mount();
    const card = document.querySelector(".daily-page > .onboarding-card");
    expect(card !== null).toBe(shown);
    if (card) {
      expect(card.querySelector(".health-line")).not.toBeNull();
      expect(card.compareDocumentPosition(screen.getByRole("heading", { level: 2 })) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    }
  });

  it("shows the loading state without a bundle", async () => {
    resetPageStore(null, { loading: true });
    await mount();
    expect(screen.getByText("Loading today’s meta…")).toBeTruthy();
  });
});
