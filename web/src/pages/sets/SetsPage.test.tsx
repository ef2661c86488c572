// @vitest-environment happy-dom
// The Set Radar with Testing Library: its states and sections, the trailer dialog, galleries from the
// bundle and from the site doubles, the grid's lazy blocks and the drawers.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { readSetsBundle, type SetsBundle } from "../../meta/setsReader";
import { forgetSetGalleries, setsFeedSettings } from "../../sets/setsFeed";
import { SETS_CARD_SNAPSHOT_KEY } from "../../sets/setsMemory";
import { useAppStore } from "../../store";
import { installFakeShell, type FakeShell } from "../../testing/fakeShell";
import { textsLeftEnglish } from "../../testing/languageSwitch";
import { resetPageStore } from "../../testing/pageStore";
import { buildSetsFixture } from "../../testing/setsFixture";
import { startSiteDouble, type SiteDouble } from "../../testing/siteDouble";
import { buildSiteFixture } from "../../testing/siteFixture";
import SetsPage from "./SetsPage";
import { TRAILER_FRAME_ALLOW, TRAILER_FRAME_SANDBOX } from "./TrailerDialog";

const NETWORK = { timeout: 15_000 };
const fixture = buildSetsFixture({ today: "2026-10-11" });
const bundle = readSetsBundle(fixture.bundle)!;
const byCode = (code: string) => bundle.sets.find((s) => s.code === code)!;
let double: SiteDouble;
let shell: FakeShell;

// Every element observed comes into view at once, unless a test holds some back.
let observed: { el: Element; fire(): void }[] = [];
let holdBack = false;
class FakeIntersectionObserver {
  constructor(private readonly callback: IntersectionObserverCallback) {}
  observe(el: Element) {
    const fire = () => this.callback([{ isIntersecting: true, target: el } as IntersectionObserverEntry], this as unknown as IntersectionObserver);
    observed.push({ el, fire });
    if (!holdBack) fire();
  }
  disconnect() {}
  unobserve() {}
}

beforeAll(async () => {
  double = await startSiteDouble(buildSiteFixture({ seed: 8, days: 0 }));
  for (const [path, body] of fixture.files) double.setFile(path, body);
});
afterAll(async () => {
  await double.close();
});
beforeEach(() => {
  localStorage.clear();
  double.resetModes();
  double.log.length = 0;
  forgetSetGalleries();
  observed = [];
  holdBack = false;
  vi.stubGlobal("IntersectionObserver", FakeIntersectionObserver);
  const ms = new Date(2026, 9, 11, 15).getTime();
  Object.assign(setsFeedSettings, { now: () => ms, sites: [double.site("primary"), double.site("mirror")], builtInOrigin: double.site("www"), timeoutMs: 8_000 });
  shell = installFakeShell();
  shell.pluginAnswers.set("opener.open_url", null);
  resetPageStore(null, { page: "sets", sets: bundle, setsNewByCode: {}, setsLoading: false, setsError: null, banChanges: [] });
});
afterEach(() => {
  cleanup();
  shell.remove();
  vi.unstubAllGlobals();
  for (const key of Object.keys(setsFeedSettings) as (keyof typeof setsFeedSettings)[]) delete setsFeedSettings[key];
});

const opened = () => shell.plugins.filter((p) => p.plugin === "opener" && p.op === "open_url").map((p) => p.args.url);
const texts = (css: string, root: ParentNode = document) => [...root.querySelectorAll(css)].map((el) => el.textContent?.replace(/\s+/g, " ").trim());
async function mount() {
  const view = render(<SetsPage />);
  await act(async () => {});
  return view;
}

describe("the states without a bundle", () => {
  it.each<[string, Partial<ReturnType<typeof useAppStore.getState>>, string]>([
    ["loading", { sets: null, setsLoading: true }, "Scanning the set radar…"],
    ["nothing at all", { sets: null }, "No sets in range"],
    ["a bundle without sets", { sets: { date: "2026-10-11", sets: [] } }, "No sets in range"],
  ])("%s shows %s", async (_, state, said) => {
    useAppStore.setState(state);
    await mount();
    expect(screen.getByText(said)).toBeTruthy();
  });

  it("offline shows the message and a Retry that refreshes", async () => {
    const refreshSets = vi.fn(async () => {});
    useAppStore.setState({ sets: null, setsError: "Could not download the set radar", refreshSets });
    await mount();
    expect(screen.getByRole("heading", { name: "Set radar offline" })).toBeTruthy();
    expect(screen.getByText("Could not download the set radar")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(refreshSets).toHaveBeenCalledTimes(1);
  });
});

describe("the radar", () => {
  it("heads the page with the snapshot and the new cards, and pins the drop-day sets", async () => {
    useAppStore.setState({ setsNewByCode: { zqa: ["x", "y"], zqd: ["z"] } });
    await mount();
    expect(texts(".page-head p")[0]).toBe(
      "Arena-first spoilers and full galleries. Legality, rotation, and ban lists live on Format Hub. No Alchemy. Snapshot 2026-10-11 · 3 new since last visit.",
    );
    expect(texts(".sets-drop-window p")[0]).toBe(`${byCode("zqa").name} · ${byCode("zqc").name} — pinned on the radar · gallery defaults to new cards.`);
    fireEvent.click(document.querySelector(".page-head .link-button")!);
    expect(useAppStore.getState()).toMatchObject({ page: "formats", formatsFocusTab: "standard" });
  });

  it.each(["de", "pt-BR"] as const)("heads the page and its sections in %s", async (locale) => {
    const view = await mount();
    expect(view.container.querySelectorAll(".sets-page h2, .sets-section h3")).toHaveLength(4);
    expect(textsLeftEnglish(view.container, locale, { within: ".sets-page h2, .sets-section h3, .eyebrow" })).toEqual([]);
  });

  it("lists the coming sets with countdowns, meters and actions", async () => {
    useAppStore.setState({ setsNewByCode: { zqa: ["x"] } });
    await mount();
    const cards = [...document.querySelectorAll(".set-card")];
    // The drop-day set first, then by date ascending, where a set without any date sorts as the empty text.
    expect(cards.map((c) => c.getAttribute("data-set"))).toEqual(["zqa", "zqm", "zqb"]);
    const zqa = within(cards[0] as HTMLElement);
    expect(texts(".countdown", cards[0])).toEqual(["ArenaTomorrowOct 12, 2026 · estimated", "Paper5dOct 16, 2026"]);
    expect(texts(".set-card__prerelease", cards[0])).toEqual(["Prerelease Oct 8, 2026 · est. · 3d ago"]);
    expect(texts(".spoiler-meter__text", cards[0])).toEqual(["Spoilers 40 / 135 · +1 new · 3 fresh"]);
    expect(cards[0].querySelector(".spoiler-meter__fill")!.getAttribute("style")).toContain("width: 30%");
    expect(cards[0].querySelectorAll(".rail-card")).toHaveLength(10);
    expect(zqa.getByRole("button", { name: "Browse full gallery (40)" })).toBeTruthy();
    expect(zqa.getByText("Drop day").getAttribute("title")).toBe("Arena drop window (±1 day)");
    // Announced with fresh spoilers only; spoiling with an unknown count of expected cards.
    expect(texts(".set-card__rail", cards[2])).toEqual(["Not in the gallery yet — 2 unconfirmed spoilers below."]);
    expect(within(cards[2] as HTMLElement).getByRole("button", { name: "See 2 fresh spoilers" })).toBeTruthy();
    expect(texts(".countdown", cards[1])[0]).toBe("ArenaTBADate TBA");
    expect(texts(".spoiler-meter__count", cards[1])).toEqual(["12"]);
    expect(cards[1].querySelector(".spoiler-meter__fill")!.getAttribute("style")).toContain("width: 100%");
    fireEvent.click(zqa.getByRole("button", { name: "Scryfall" }));
    await act(async () => {});
    expect(opened()).toEqual(["https://scryfall.com/sets/zqa"]);
  });

  it("lists eight live sets, then all of them, with the drop-day set first and its rotation flag", async () => {
    await mount();
    const rows = () => texts(".live-row .live-row__name");
    expect(rows()).toHaveLength(8);
    expect(rows()[0]).toBe(`${byCode("zqc").name} ZQC`);
    fireEvent.click(screen.getByRole("button", { name: "Show all 9 sets" }));
    expect(rows()).toHaveLength(9);
    fireEvent.click(screen.getByRole("button", { name: "Show recent only" }));
    expect(rows()).toHaveLength(8);
    // The two oldest Standard sets leave in thirty days.
    fireEvent.click(screen.getByRole("button", { name: "Show all 9 sets" }));
    const flagged = [...document.querySelectorAll(".live-row")].filter((r) => r.querySelector(".rotation-flag"));
    expect(flagged.map((r) => [r.getAttribute("data-set"), r.querySelector(".rotation-flag")!.textContent, r.querySelector(".rotation-flag")!.getAttribute("title")])).toEqual([
      ["zqj", "Rotates 30d", "Leaves Standard Nov 10, 2026"],
      ["zqk", "Rotates 30d", "Leaves Standard Nov 10, 2026"],
    ]);
    expect(texts(".live-row__when")[0]).toBe("On Arena Oct 10, 2026 · 1d ago · 60 cards");
    expect(within(document.querySelector('.live-row[data-set="zqc"]') as HTMLElement).getByRole("button", { name: "Previews (12)" })).toBeTruthy();
  });

  it("lists the future sets with their glyph, tag and source", async () => {
    await mount();
    expect(texts(".future-row__glyph")).toEqual(["UB", "Z"]);
    expect(texts(".future-row__reported")).toEqual(["reported"]);
    const ub = screen.getByRole("button", { name: "Source: Magic news" });
    expect(ub.getAttribute("title")).toBe("Announcement source: Magic news");
    const plain = screen.getByRole("button", { name: "Source" });
    expect(plain.getAttribute("title")).toBe("Announcement source");
    fireEvent.click(ub);
    await act(async () => {});
    expect(opened()).toEqual(["https://magic.gg/news/zq-horizons"]);
  });

  it("shows feed text as text", async () => {
    const hostile = { ...byCode("zqa"), name: '<img src=x onerror="window.hit=1">' };
    useAppStore.setState({ sets: { ...bundle, sets: [hostile] } });
    await mount();
    expect(screen.getByRole("heading", { name: hostile.name })).toBeTruthy();
    expect(document.querySelector('img[src="x"]')).toBeNull();
  });

  it("marks every gallery card seen when the page is left", async () => {
    useAppStore.setState({ setsNewByCode: { zqa: ["x"] } });
    const view = await mount();
    view.unmount();
    expect(useAppStore.getState().setsNewByCode).toEqual({});
    expect(JSON.parse(localStorage.getItem(SETS_CARD_SNAPSHOT_KEY)!).zqa).toHaveLength(40);
  });
});

describe("the trailer", () => {
  it("plays in a sandboxed frame of a modal dialog that Escape closes, giving the focus back", async () => {
    await mount();
    const button = within(document.querySelector('.set-card[data-set="zqa"]') as HTMLElement).getByRole("button", { name: /View trailer/ });
    button.focus();
    fireEvent.click(button);
    const dialog = document.querySelector("dialog.trailer-dialog") as HTMLDialogElement;
    expect(dialog.open).toBe(true);
    expect(dialog.getAttribute("aria-label")).toBe(`${byCode("zqa").name} Official Trailer`);
    const frame = dialog.querySelector("iframe")!;
    expect([frame.getAttribute("sandbox"), frame.getAttribute("allow"), frame.hasAttribute("allowfullscreen"), frame.getAttribute("referrerpolicy")]).toEqual([
      TRAILER_FRAME_SANDBOX,
      TRAILER_FRAME_ALLOW,
      true,
      "strict-origin-when-cross-origin",
    ]);
    expect(frame.getAttribute("sandbox")).not.toMatch(/allow-top-navigation/);
    // Served over http here, the page embeds the video host directly.
    expect(frame.getAttribute("src")).toBe("https://www.youtube-nocookie.com/embed/zqTrailer01?rel=0&autoplay=1");
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Close trailer");
    fireEvent.click(within(dialog).getByRole("button", { name: "YouTube ↗" }));
    await act(async () => {});
    expect(opened()).toEqual(["https://www.youtube.com/watch?v=zqTrailer01"]);
    fireEvent(dialog, new Event("cancel", { cancelable: true }));
    expect(document.querySelector("dialog.trailer-dialog")).toBeNull();
    expect(document.activeElement).toBe(button);
  });

  it("closes on a click outside its panel, not inside it", async () => {
    await mount();
    fireEvent.click(screen.getAllByRole("button", { name: /View trailer/ })[0]);
    const dialog = document.querySelector("dialog.trailer-dialog")!;
    fireEvent.click(dialog.querySelector(".trailer-dialog__foot")!);
    expect(document.querySelector("dialog.trailer-dialog")).not.toBeNull();
    fireEvent.click(dialog);
    expect(document.querySelector("dialog.trailer-dialog")).toBeNull();
  });

  it("resolves a future set's trailer by its name", async () => {
    await mount();
    fireEvent.click(within(document.querySelectorAll(".future-row")[1] as HTMLElement).getByRole("button", { name: /View trailer/ }));
    expect(document.querySelector("dialog.trailer-dialog iframe")!.getAttribute("src")).toContain("/embed/ZaUhdKIc-yQ?");
  });
});

describe("a gallery", () => {
  const openGallery = async (code: string, button: RegExp) => {
    await mount();
    fireEvent.click(within(document.querySelector(`[data-set="${code}"]`) as HTMLElement).getByRole("button", { name: button }));
    await act(async () => {});
  };
  const cellNames = () => texts(".gallery-cell__name");

  it("of a spoiling set on its drop day starts on the new cards, newest first, with counts and filters", async () => {
    const zqa = byCode("zqa");
    useAppStore.setState({ setsNewByCode: { zqa: [zqa.cards![0].scryfallId!, zqa.cards![1].scryfallId!] } });
    await openGallery("zqa", /Browse full gallery/);
    expect(texts(".gallery__counts")).toEqual(["40 cards · 2 tokens · 135 expected · 2 new since last visit"]);
    expect(cellNames()).toHaveLength(2);
    expect((screen.getByRole("combobox", { name: /Sort/ }) as HTMLSelectElement).value).toBe("newest");
    fireEvent.click(screen.getByRole("button", { name: "New only 2" }));
    expect(document.querySelectorAll(".gallery-cell")).toHaveLength(40);
    expect(document.querySelectorAll(".gallery-cell__new")).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: "Tokens 2" }));
    expect(cellNames()).toEqual(zqa.tokens!.map((t) => t.name));
    fireEvent.click(screen.getByRole("button", { name: "Any type" }));
    const mythics = zqa.cards!.filter((c) => c.rarity === "mythic").length;
    fireEvent.click(screen.getByRole("button", { name: `Mythic ${mythics}` }));
    expect(cellNames()).toHaveLength(mythics);
    const search = screen.getByPlaceholderText("Search name, type, or text…");
    fireEvent.change(search, { target: { value: "no such card" } });
    expect(screen.getByText("No cards match this filter.")).toBeTruthy();
    fireEvent.change(search, { target: { value: "unconfirmed" } });
    expect(screen.getByText("No confirmed cards match this filter — unconfirmed previews are above.")).toBeTruthy();
    expect(document.querySelectorAll(".fresh-cell")).toHaveLength(3);
    fireEvent.click(screen.getByRole("button", { name: "All sets" }));
    expect(document.querySelector(".set-card")).not.toBeNull();
  });

  it("opened from the drop window starts on the new cards", async () => {
    const zqa = byCode("zqa");
    useAppStore.setState({ setsNewByCode: { zqa: [zqa.cards![5].scryfallId!] } });
    await mount();
    fireEvent.click(screen.getByRole("button", { name: `Open ${zqa.name}` }));
    expect(cellNames()).toEqual([zqa.cards![5].name]);
  });

  it("of a released set loads its full gallery from the site", async () => {
    await openGallery("zqc", /Previews/);
    await vi.waitFor(() => expect(document.querySelectorAll(".gallery-cell")).toHaveLength(60), NETWORK);
    expect(screen.queryByText("Loading full gallery…")).toBeNull();
    expect(double.log.filter((r) => r.method === "GET").map((r) => `${r.host} ${r.path}`)).toEqual(["primary /meta/sets/zqc.json"]);
    expect(texts(".gallery__counts")).toEqual(["60 cards · 2 tokens"]);
  });

  it("that no source delivers ends its loading text and keeps the previews", async () => {
    double.setMode("primary", "503");
    double.setMode("mirror", "404");
    double.setMode("www", "404");
    await openGallery("zqd", /Previews/);
    await vi.waitFor(() => expect(screen.queryByText("Loading full gallery…")).toBeNull(), NETWORK);
    expect(document.querySelectorAll(".gallery-cell")).toHaveLength(12);
  });

  it("lays out a block of the grid, and asks for its images, only once it comes near the view", async () => {
    holdBack = true;
    await openGallery("zqa", /Browse full gallery/);
    const images = () => document.querySelectorAll(".gallery-cell img").length;
    const blocks = () => [...document.querySelectorAll(".gallery-block")];
    expect(blocks().map((b) => b.classList.contains("gallery-block--waiting"))).toEqual([false, true]);
    expect(images()).toBe(20);
    expect(blocks()[1].getAttribute("style")).toMatch(/height: \d+/);
    act(() => observed.find((o) => o.el === blocks()[1])!.fire());
    expect(images()).toBe(40);
    expect([...document.querySelectorAll(".gallery-cell img")].every((img) => img.getAttribute("loading") === "lazy")).toBe(true);
  });

  it("opens a card's drawer that the arrow keys step through, wrapping, and Escape closes", async () => {
    const zqa = byCode("zqa");
    await openGallery("zqa", /Browse full gallery/);
    fireEvent.change(screen.getByRole("combobox", { name: /Sort/ }), { target: { value: "collector" } });
    fireEvent.click(document.querySelectorAll(".gallery-cell")[0]);
    const drawer = () => document.querySelector("dialog.card-drawer") as HTMLDialogElement | null;
    expect(drawer()!.open).toBe(true);
    const title = () => drawer()!.querySelector("h3")!.textContent;
    expect([title(), texts(".card-drawer__position")[0]]).toEqual([zqa.cards![0].name, "1 / 40"]);
    fireEvent.keyDown(drawer()!, { key: "ArrowRight" });
    expect([title(), texts(".card-drawer__position")[0]]).toEqual([zqa.cards![1].name, "2 / 40"]);
    fireEvent.keyDown(drawer()!, { key: "ArrowLeft" });
    fireEvent.keyDown(drawer()!, { key: "ArrowLeft" });
    expect([title(), texts(".card-drawer__position")[0]]).toEqual([zqa.cards![39].name, "40 / 40"]);
    fireEvent.click(screen.getByRole("button", { name: "Next card (→)" }));
    expect(title()).toBe(zqa.cards![0].name);
    fireEvent(drawer()!, new Event("cancel", { cancelable: true }));
    expect(drawer()).toBeNull();
  });

  it("shows a card's facts, its oracle lines, and links to the Format Hub and the card's page", async () => {
    const zqa = byCode("zqa");
    const withLines = { ...zqa, cards: [{ ...zqa.cards![0], oracleText: "Flying\r\nWard {2}\nWhen it dies, draw a card.", legalities: { standard: "legal" as const } }] };
    useAppStore.setState({ sets: { ...bundle, sets: [withLines] } as SetsBundle });
    await openGallery("zqa", /Browse full gallery/);
    fireEvent.click(document.querySelector(".gallery-cell")!);
    const drawer = document.querySelector("dialog.card-drawer")!;
    expect(texts(".card-drawer__oracle p", drawer)).toEqual(["Flying", "Ward {2}", "When it dies, draw a card."]);
    expect(texts(".card-drawer__legal .chip", drawer)).toEqual(["Std legal", "Pio at release"]);
    fireEvent.click(within(drawer as HTMLElement).getByRole("button", { name: "Open on Scryfall" }));
    await act(async () => {});
    expect(opened()).toEqual([withLines.cards[0].scryfallUri]);
    fireEvent.click(within(drawer as HTMLElement).getByRole("button", { name: "Pio at release" }));
    expect(useAppStore.getState()).toMatchObject({ page: "formats", formatsFocusTab: "pioneer" });
  });

  it("of fresh spoilers only shows them above, with a drawer opening the source", async () => {
    const zqb = byCode("zqb");
    await openGallery("zqb", /See 2 fresh spoilers/);
    expect(texts(".fresh-block .muted")[0]).toMatch(/^2 cards not in the official gallery yet\./);
    // No source has a gallery of a set only announced.
    expect(await screen.findByText("No confirmed cards match this filter — unconfirmed previews are above.", undefined, NETWORK)).toBeTruthy();
    expect(document.querySelector(".fresh-cell img")!.getAttribute("alt")).toBe(`${zqb.freshSpoilers![0].name} (unverified preview)`);
    fireEvent.click(document.querySelectorAll(".fresh-cell")[0]);
    const drawer = document.querySelector("dialog.card-drawer")!;
    expect(within(drawer as HTMLElement).getByText("Oracle text isn't in the catalog yet — this preview hasn't been confirmed.")).toBeTruthy();
    fireEvent.click(within(drawer as HTMLElement).getByRole("button", { name: "Open source" }));
    await act(async () => {});
    expect(opened()).toEqual([zqb.freshSpoilers![0].sourceUrl]);
  });

  it("shows the set in the galaxy", async () => {
    await openGallery("zqa", /Browse full gallery/);
    fireEvent.click(screen.getByRole("button", { name: "Show in galaxy" }));
    expect(useAppStore.getState()).toMatchObject({ page: "glimmerfen", glimmerfenQuery: "shell=play&set=zqa&layout=sets" });
  });
});
