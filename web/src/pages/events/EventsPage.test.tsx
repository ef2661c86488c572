// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { MetaBundle, Tournament } from "../../meta/bundleTypes";
import { readTournament } from "../../meta/bundleReader";
import { localDateOf } from "../../meta/calendar";
import { isAllowedResultLink } from "../../meta/resultLinks";
import { recentTournaments } from "../../meta/tournaments";
import { useAppStore } from "../../store";
import { installFakeShell, type FakeShell } from "../../testing/fakeShell";
import { fixtureBundle } from "../../testing/metaPages";
import { resetPageStore } from "../../testing/pageStore";
import { buildSiteFixture } from "../../testing/siteFixture";
import FormatPage from "../decks/FormatPage";
import EventsPage from "./EventsPage";

const fixture = buildSiteFixture({ seed: 33, days: 1, tournaments: 48, today: localDateOf(Date.now()) });
const bundle = fixtureBundle(fixture);
let shell: FakeShell;

beforeEach(() => {
  localStorage.clear();
  shell = installFakeShell();
  shell.pluginAnswers.set("opener.open_url", null);
  resetPageStore(bundle, { page: "meta" });
});
afterEach(() => {
  cleanup();
  shell.remove();
});

const opened = () => shell.plugins.filter((p) => p.plugin === "opener" && p.op === "open_url").map((p) => p.args.url);
const listed = () => [...document.querySelectorAll(".event-card")].map((el) => el.getAttribute("data-event-id"));
const expected = (format: "all" | "standard" | "pioneer" = "all") =>
  recentTournaments(bundle.tournaments, { format, nowMs: Date.now(), isAllowedLink: isAllowedResultLink }).map((t) => t.id);

function withTournaments(extra: Record<string, unknown>[]): MetaBundle {
  const today = localDateOf(Date.now());
  const read = extra.map((t) => readTournament({ name: "Event", platform: "mtga", date: today, source: "melee", notes: "", ...t })!) as Tournament[];
  return { ...bundle, tournaments: read };
}

async function mount(page: ReactElement) {
  render(page);
  await act(async () => {});
}

describe("Events page", () => {
  it("lists only recent events on allowed links, newest first, without ladder summaries", async () => {
    await mount(<EventsPage />);
    const ids = listed();
    expect(ids).toEqual(expected());
    expect(ids.length).toBeGreaterThan(0);
    const kept = bundle.tournaments.filter((t) => ids.includes(t.id));
    expect(kept.every((t) => isAllowedResultLink(t.url) && !t.id.endsWith("-meta"))).toBe(true);
    expect(bundle.tournaments.length).toBeGreaterThan(ids.length);
  });

  it("filters by format with the feed's spellings normalised, and by platform", async () => {
    await mount(<EventsPage />);
    fireEvent.click(screen.getByRole("button", { name: "Pioneer" }));
    expect(listed()).toEqual(expected("pioneer"));
    fireEvent.click(screen.getByRole("button", { name: "Arena" }));
    const arena = bundle.tournaments.filter((t) => expected("pioneer").includes(t.id) && t.platform === "mtga").map((t) => t.id);
    expect(listed()).toEqual(arena);
  });

  it("opens an event's page through the shell's opener and a board through See decks", async () => {
    resetPageStore(
      withTournaments([
        { id: "explorer-cup", name: "Explorer Cup", format: "Explorer", url: "https://melee.gg/Tournament/View/1" },
        { id: "modern-cup", name: "Modern Cup", format: "Modern", url: "https://melee.gg/Tournament/View/2" },
      ]),
      { page: "meta" },
    );
    await mount(<EventsPage />);
    const cards = document.querySelectorAll(".event-card");
    expect(cards[1].textContent).not.toContain("See decks");
    fireEvent.click(screen.getAllByRole("button", { name: "Open" })[0]);
    await act(async () => {});
    expect(opened()).toEqual(["https://melee.gg/Tournament/View/1"]);
    fireEvent.click(screen.getByRole("button", { name: "See decks" }));
    expect(useAppStore.getState()).toMatchObject({ dailyFormatId: "pioneer", page: "daily" });
  });

  it.each([
    ["an unlisted host", "https://results.example-unlisted.net/e/1"],
    ["a look-alike host", "https://melee.gg.evil.net/x"],
    ["a user name before an allowed host", "https://melee.gg@evil.net/x"],
    ["a script link", "javascript:alert(1)//melee.gg"],
    ["a bare tournament index", "https://www.mtggoldfish.com/tournament/"],
  ])("hides an event on %s", async (_case, url) => {
    resetPageStore(withTournaments([{ id: "bad", name: "Bad", format: "Standard", url }]), { page: "meta" });
    await mount(<EventsPage />);
    expect(listed()).toEqual([]);
    expect(screen.getByText(/No recent Standard\/Pioneer tournament results/)).toBeTruthy();
  });

  it("shows chips for the feed's sources, buttons for those with a home page, none for hidden tags", async () => {
    await mount(<EventsPage />);
    const chips = [...document.querySelectorAll(".source-chips .chip")].map((c) => c.textContent);
    expect(chips).not.toContain("placeholder");
    expect(chips).not.toContain("untapped");
    expect(chips).toContain("MTGGoldfish");
    fireEvent.click(screen.getByRole("button", { name: "scryfall" }));
    await act(async () => {});
    expect(opened()).toEqual(["https://scryfall.com/"]);
  });

  it("renders event text as text", async () => {
    resetPageStore(withTournaments([{ id: "x", name: '<img src="y" onerror="1">', format: "Standard", url: "https://melee.gg/1", notes: "<script>1</script>" }]), {
      page: "meta",
    });
    await mount(<EventsPage />);
    expect(document.querySelector('img[src="y"]')).toBeNull();
    expect(screen.getByText("<script>1</script>")).toBeTruthy();
  });
});

describe("Format page", () => {
  it("shows the chosen format's board, brief and deck rows in the current mode", async () => {
    act(() => useAppStore.getState().openFormat("Explorer"));
    await mount(<FormatPage />);
    const pioneer = bundle.formats.find((f) => f.id === "pioneer")!;
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Pioneer");
    const rows = [...document.querySelectorAll(".format-deck-row")].map((r) => r.getAttribute("data-deck-id"));
    expect(rows).toEqual(pioneer.bo1DeckIds.slice(0, 8));
    const first = bundle.decks[rows[0]!];
    expect(document.querySelector(".format-deck-row")?.textContent).toContain(`${first.mainboard.reduce((n, c) => n + c.count, 0)} cards`);
    expect(screen.getByText("All 8 decks · BO1")).toBeTruthy();
    act(() => useAppStore.getState().setMode("bo3"));
    expect([...document.querySelectorAll(".format-deck-row")].map((r) => r.getAttribute("data-deck-id"))).toEqual(pioneer.bo3DeckIds.slice(0, 8));
  });

  it("lists the format's recent results as the Events page filters them, opening them in the browser", async () => {
    const long = localDateOf(Date.now() - 200 * 86_400_000);
    resetPageStore(
      withTournaments([
        { id: "explorer", name: "Explorer Open", format: "Explorer", url: "https://melee.gg/Tournament/View/7" },
        { id: "pio", name: "Pioneer Challenge", format: " Pioneer ", url: "https://www.mtgo.com/decklist/pioneer-challenge" },
        { id: "std", name: "Standard Cup", format: "std", url: "https://melee.gg/Tournament/View/8" },
        { id: "old", name: "Old Pioneer", format: "pioneer", date: long, url: "https://melee.gg/Tournament/View/9" },
        { id: "elsewhere", name: "Unlisted", format: "pioneer", url: "https://results.example-unlisted.net/e/1" },
        { id: "pioneer-ladder-meta", name: "Ladder", format: "pioneer", source: "untapped", url: "https://mtga.untapped.gg/meta" },
      ]),
    );
    act(() => useAppStore.getState().openFormat("pioneer"));
    await mount(<FormatPage />);
    const rows = [...document.querySelectorAll(".recent-results__row")];
    expect(rows.map((r) => r.querySelector(".recent-results__name")?.textContent)).toEqual(["Explorer Open", "Pioneer Challenge"]);
    fireEvent.click(rows[0].querySelector("button")!);
    await act(async () => {});
    expect(opened()).toEqual(["https://melee.gg/Tournament/View/7"]);
  });

  it("says when the format is not in the bundle", async () => {
    act(() => useAppStore.getState().openFormat("modern"));
    await mount(<FormatPage />);
    expect(screen.getByText("Format not found (modern).")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Back to Events" }));
    expect(useAppStore.getState().page).toBe("meta");
  });
});
