// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { CardServiceContext } from "../../cards/CardArt";
import { createCardService } from "../../cards/cardService";
import { importText as buildImportText } from "../../decklists/importText";
import type { DeckEntry, MetaBundle } from "../../meta/bundleTypes";
import { fetchMetaForDate, metaFeedSettings } from "../../meta/metaService";
import { setsFeedSettings } from "../../sets/setsFeed";
import { useAppStore } from "../../store";
import { fixtureBundle, fixtureSets } from "../../testing/metaPages";
import { aMatch, aStatus } from "../../testing/matches";
import { resetPageStore } from "../../testing/pageStore";
import { setArchetypeRecordSource } from "../decks/records";
import { PAGE_SLOTS } from "../slots";
import { startSiteDouble, type SiteDouble } from "../../testing/siteDouble";
import { buildSiteFixture } from "../../testing/siteFixture";
import { DeckPageServicesContext, type DeckPageServices } from "./DeckPage";
import DeckPage from "./DeckPage";
import { diffMainboards, rotationExposure, sameDeckIn } from "./deckModel";

// Downloads from the doubles on a busy machine: a generous bound, not a measure.
const NETWORK = { timeout: 15_000 };

const fixture = buildSiteFixture({ seed: 8, days: 3 });
const today = fixtureBundle(fixture);
const yesterdayDate = fixture.dates[fixture.dates.length - 2];
const yesterday = fixtureBundle(fixture, `/meta/${yesterdayDate}.json`);
const sets = fixtureSets(fixture);
let double: SiteDouble;
let copied: string[];
let copyWorks: boolean;

// Pages that are not about the name check get every name as known at once; the one that is asks the
// card double.
function services(askCards = false): DeckPageServices {
  const cards = createCardService({ apiOrigin: double.cardApi, fetch: (u, i) => fetch(u, i) });
  return {
    checkCardNames: askCards ? (names) => cards.checkCardNames(names) : async (names) => ({ unknown: [], checked: names.length }),
    fetchMetaForDate: (date) => fetchMetaForDate(date),
    copyText: async (text) => {
      copied.push(text);
      return copyWorks;
    },
  };
}

beforeAll(async () => {
  double = await startSiteDouble(fixture);
});
afterAll(async () => {
  await double.close();
});
beforeEach(() => {
  localStorage.clear();
  double.log.length = 0;
  copied = [];
  copyWorks = true;
  metaFeedSettings.sites = [double.site("primary"), double.site("mirror")];
  metaFeedSettings.timeoutMs = 8_000;
  // The sets feed, which every meta refresh runs after it, reads the same doubles.
  setsFeedSettings.sites = metaFeedSettings.sites;
  setsFeedSettings.timeoutMs = 8_000;
});
afterEach(async () => {
  // Lets downloads the page started end before the doubles go away.
  await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
  cleanup();
  delete metaFeedSettings.sites;
  delete metaFeedSettings.timeoutMs;
  delete setsFeedSettings.sites;
  delete setsFeedSettings.timeoutMs;
});

async function mount(meta: MetaBundle, deckId: string, extra: Parameters<typeof resetPageStore>[1] = {}, askCards = false) {
  resetPageStore(meta, { page: "deck", selectedDeckId: deckId, ...extra });
  const shown = services(askCards);
  render(
    <CardServiceContext.Provider value={createCardService({ apiOrigin: double.cardApi, fetch: (u, i) => fetch(u, i) })}>
      <DeckPageServicesContext.Provider value={shown}>
        <DeckPage />
      </DeckPageServicesContext.Provider>
    </CardServiceContext.Provider>,
  );
  await act(async () => {});
}

const boardDecks = Object.values(today.decks).filter((d) => d.rank !== undefined);
const withEarlier = boardDecks.filter((d) => sameDeckIn(yesterday, d));
const edited = withEarlier.find((d) => !diffMainboards(sameDeckIn(yesterday, d)!.mainboard, d.mainboard).identical)!;
const unchanged = withEarlier.find((d) => diffMainboards(sameDeckIn(yesterday, d)!.mainboard, d.mainboard).identical)!;

describe("Deck page", { timeout: 30_000 }, () => {
  it("fetches the previous meta day's file and shows what changed in the list", async () => {
    await mount(today, edited.id);
    expect(await screen.findByText(`What changed in ${edited.name} vs ${yesterdayDate}`, undefined, NETWORK)).toBeTruthy();
    const diff = diffMainboards(sameDeckIn(yesterday, edited)!.mainboard, edited.mainboard);
    const lines = [...document.querySelectorAll(".diff-lines li")].map((li) => li.textContent);
    expect(lines).toEqual([
      ...diff.added.map((l) => `+${l.to} ${l.name}`),
      ...diff.removed.map((l) => `\u2212${l.from} ${l.name}`),
      ...diff.changed.map((l) => `${l.from}→${l.to} ${l.name}`),
    ]);
    expect(double.log.some((r) => r.host === "primary" && r.path === `/meta/${yesterdayDate}.json` && /^t=\d+$/.test(r.query))).toBe(true);
  });

  it("says the list is unchanged with the mainboard's own count", async () => {
    const short: MetaBundle = {
      ...today,
      decks: Object.assign(Object.create(null), today.decks, { [unchanged.id]: { ...unchanged } }),
    };
    await mount(short, unchanged.id);
    const count = unchanged.mainboard.reduce((n, c) => n + c.count, 0);
    expect(await screen.findByText(`Mainboard unchanged vs ${yesterdayDate} — same ${count} as yesterday's published list.`, undefined, NETWORK)).toBeTruthy();
  });

  it("asks the day before the bundle's date when no diff date is stored, and says when it has no list", async () => {
    const lone: DeckEntry = { ...edited, id: "lone-deck", name: "A Deck Nobody Had Yesterday" };
    const meta: MetaBundle = { ...today, decks: Object.assign(Object.create(null), today.decks, { [lone.id]: lone }) };
    await mount(meta, lone.id);
    expect(await screen.findByText(/No previous-day list for this archetype yet/, undefined, NETWORK)).toBeTruthy();
  });

  it("marks names the card service does not know and lists them in the notice", async () => {
    const odd: DeckEntry = { ...edited, mainboard: [{ count: 2, name: "Totally Unknown Card" }, ...edited.mainboard.slice(0, 2)], sideboard: edited.sideboard.slice(0, 1) };
    const meta: MetaBundle = { ...today, decks: Object.assign(Object.create(null), today.decks, { [odd.id]: odd }) };
    await mount(meta, odd.id, {}, true);
    expect(screen.getByText("Checking card names…")).toBeTruthy();
    expect(await screen.findByText(/1 name\(s\) not recognized/, undefined, NETWORK)).toBeTruthy();
    expect(document.querySelector(".deck-qa")?.textContent).toContain(": Totally Unknown Card");
    const flagged = [...document.querySelectorAll(".card-row")].filter((r) => r.querySelector(".card-row__flag--unknown"));
    expect(flagged.map((r) => r.querySelector(".card-row__name")?.textContent)).toEqual(["Totally Unknown Card"]);
  });

  it("ends the name check when the card service limits the pace, marks nothing and says the names went unchecked", async () => {
    double.setMode("cards", "429");
    try {
      await mount(today, edited.id, {}, true);
      expect(screen.getByText("Checking card names…")).toBeTruthy();
      expect(await screen.findByText("Card names could not be checked — the card service is not answering right now.", undefined, NETWORK)).toBeTruthy();
      expect(screen.queryByText("Checking card names…")).toBeNull();
      expect(screen.queryByText(/not recognized/)).toBeNull();
    } finally {
      double.resetModes();
    }
  });

  it("notes the cards a Standard deck loses at the rotation of the sets bundle", async () => {
    const rotation = sets.formats!.standard!.rotation!;
    const exposed = boardDecks.find((d) => (rotationExposure(d, rotation)?.distinct ?? 0) > 0)!;
    await mount(today, exposed.id, { sets });
    const e = rotationExposure(exposed, rotation)!;
    expect(document.querySelector(".rotation-notice")?.textContent).toContain(`Loses ${e.distinct} card${e.distinct === 1 ? "" : "s"} (${e.mainCopies} main`);
    expect(document.querySelectorAll(".card-row__flag[title^='Rotates']").length).toBe(
      [...exposed.mainboard, ...exposed.sideboard].filter((c) => e.hits.some((h) => h.name === c.name)).length,
    );
  });

  it("waits for the sets bundle before it notes a rotation", async () => {
    await mount(today, boardDecks.find((d) => d.format === "standard")!.id);
    expect(document.querySelector(".rotation-notice")).toBeNull();
  });

  it("copies the import text it shows, and says when copying failed", async () => {
    await mount(today, edited.id);
    const expected = buildImportText({ main: edited.mainboard, side: edited.sideboard });
    expect(document.querySelector(".import-text")?.textContent).toBe(expected);
    fireEvent.click(screen.getByRole("button", { name: "Copy Arena import" }));
    expect(await screen.findByText("Copied! In Arena: Decks → Import Deck", undefined, NETWORK)).toBeTruthy();
    expect(copied).toEqual([expected]);
    copyWorks = false;
    fireEvent.click(screen.getByRole("button", { name: "Copy Arena import" }));
    expect(await screen.findByText("Copy failed — select text manually", undefined, NETWORK)).toBeTruthy();
  });

  it("opens the galaxy with the deck's cards and goes back to the board", async () => {
    await mount(today, edited.id);
    fireEvent.click(screen.getByRole("button", { name: "Show this deck in the galaxy" }));
    const query = useAppStore.getState().glimmerfenQuery;
    expect(useAppStore.getState().page).toBe("glimmerfen");
    expect(query.startsWith("shell=play&cards=")).toBe(true);
    expect(decodeURIComponent(query.split("&cards=")[1].split(",")[0])).toBe(edited.mainboard[0].name);
  });

  it.each([["an unknown id", "no-such-deck"], ["an inherited name", "__proto__"], ["another", "constructor"]])("shows Deck not found for %s", async (_case, id) => {
    await mount(today, id);
    expect(screen.getByText("Deck not found.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Back to Decks" }));
    expect(useAppStore.getState().page).toBe("daily");
  });

  describe("your record", () => {
    const recordText = () => document.querySelector(".your-record")?.textContent ?? null;
    afterEach(() => setArchetypeRecordSource(null));

    it.each([
      ["a record against the archetype", { wins: 3, losses: 1 }, aStatus(), 2, `Your recordvs ${edited.archetype || edited.name}: 3–1 (75%)Matchups →`],
      ["no tracked match yet: the compact onboarding card", null, aStatus(), 0, "card"],
      ["matches, none against it", null, aStatus({ matchesRecorded: 2 }), 2, "Your recordNo identified games against this archetype yet. Play with tracking on - cards seen build your record automatically."],
    ])("%s", async (_name, record, status, count, expected) => {
      setArchetypeRecordSource(() => record);
      await mount(today, edited.id, { trackerStatus: status, trackerMatches: Array.from({ length: count }, () => aMatch()) });
      if (expected === "card") {
        const section = document.querySelector(".your-record")!;
        expect(section.querySelector("h4")?.textContent).toBe("Your record");
        expect(section.querySelector(".onboarding-card--compact .setup-steps")).not.toBeNull();
        expect(section.querySelector(".health-line")).toBeNull();
      } else {
        expect(recordText()).toBe(expected);
      }
    });

    it("draws no bare heading when no onboarding panel fills the place", async () => {
      const registered = PAGE_SLOTS["deck.trackerOnboarding"];
      delete PAGE_SLOTS["deck.trackerOnboarding"];
      try {
        await mount(today, edited.id, { trackerStatus: aStatus(), trackerMatches: [] });
        expect(screen.queryByText("Your record")).toBeNull();
      } finally {
        PAGE_SLOTS["deck.trackerOnboarding"] = registered;
      }
    });
  });

  it("drops answers that arrive for a deck no longer shown", async () => {
    let release: (() => void) | undefined;
    const slow: DeckPageServices = {
      ...services(),
      checkCardNames: () =>
        new Promise((resolve) => {
          release = () => resolve({ unknown: [edited.mainboard[0].name], checked: 1 });
        }),
    };
    resetPageStore(today, { page: "deck", selectedDeckId: edited.id });
    render(
      <DeckPageServicesContext.Provider value={slow}>
        <DeckPage />
      </DeckPageServicesContext.Provider>,
    );
    await act(async () => {});
    const other = boardDecks.find((d) => d.id !== edited.id && !d.mainboard.some((c) => c.name === edited.mainboard[0].name))!;
    const first = release!;
    act(() => useAppStore.setState({ selectedDeckId: other.id }));
    await act(async () => first());
    expect(screen.queryByText(/not recognized/)).toBeNull();
  });
});
