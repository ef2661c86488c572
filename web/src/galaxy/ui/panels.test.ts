// @vitest-environment happy-dom
// The interface layer in a page: mounted over a small catalogue with a real store.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { GalaxyStore } from "../app/store";
import { id, PRINTINGS, tinyUniverse } from "../data/testCatalogue.test-helpers";
import type { Universe } from "../data/universe";
import type { PrintingRecord } from "../data/writer.mjs";
import { cardPanel } from "./cardPanel";
import { CardTextSource } from "./cardText";
import type { Ui } from "./context";
import { mountUI } from "./mountUI";

// Forty printings of one card, one a day, and a card whose name looks like markup.
const FORTY: PrintingRecord[] = Array.from({ length: 40 }, (_, k) => ({
  id: id(100 + k),
  name: "Forty Winks",
  set: "khm",
  oracle: "forty",
  colorIdentity: "U",
  types: ["sorcery"],
  released: `2021-03-${String(1 + (k % 28)).padStart(2, "0")}`,
  popularity: k,
}));
const MARKUP: PrintingRecord = { id: id(200), name: '<img src=x onerror="alert(1)">', set: "khm", oracle: "markup", artist: "<b>Bold</b>", colorIdentity: "", types: ["artifact"], cmc: null };

let universe: Universe;
let store: GalaxyStore;
let root: HTMLElement;
let ui: ReturnType<typeof mountUI>;

const q = <T extends Element = HTMLElement>(css: string) => document.querySelector(css) as T;
const all = (css: string) => [...document.querySelectorAll(css)] as HTMLElement[];
const key = (k: string, init: KeyboardEventInit = {}, target: EventTarget = window) => target.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, ...init }));
const type = (input: HTMLInputElement, text: string) => {
  input.value = text;
  input.dispatchEvent(new Event("input", { bubbles: true }));
};
const printing = (n: number) => universe.indexOfUuid(id(n));

beforeEach(() => {
  // The card-data service is not reachable from tests; the panel's own case serves it locally.
  vi.stubGlobal("fetch", () => Promise.reject(new TypeError("offline")));
  universe = tinyUniverse([...PRINTINGS, ...FORTY, MARKUP]);
  store = new GalaxyStore();
  document.body.innerHTML = '<div id="ui-root"></div>';
  root = q("#ui-root");
  ui = mountUI(root, universe, store);
});

afterEach(() => {
  ui.destroy();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("title screen", () => {
  it("shows at start and steps into the galaxy", () => {
    expect(q(".zqv-title").hidden).toBe(false);
    expect(q(".zqv-title__count").textContent).toBe(`${universe.count} printings`);
    expect(q(".zqv-title__disclaimer").textContent).toContain("not affiliated with Wizards of the Coast.");
    q<HTMLButtonElement>(".zqv-title__enter").click();
    expect(store.state.shell).toBe("play");
    expect(q(".zqv-title").hidden).toBe(true);
    ui.openTitle();
    expect(q(".zqv-title").hidden).toBe(false);
  });

  it("lets Escape only close the settings there", () => {
    store.set("selected", printing(1));
    q<HTMLButtonElement>(".zqv-title__settings").click();
    expect(q(".zqv-settings").hidden).toBe(false);
    key("Escape");
    expect(q(".zqv-settings").hidden).toBe(true);
    expect(store.state.selected).toBe(printing(1));
    expect(store.state.shell).toBe("title");
  });
});

describe("search", () => {
  beforeEach(() => store.set("shell", "play"));

  it("searches once, 120 ms after the last key, and narrows the sky to the names", () => {
    vi.useFakeTimers();
    const search = vi.spyOn(universe, "search");
    const input = q<HTMLInputElement>(".zqv-search__input");
    for (const text of ["b", "bo", "bol", "bolt"]) {
      type(input, text);
      vi.advanceTimersByTime(60);
    }
    expect(search).not.toHaveBeenCalled();
    vi.advanceTimersByTime(60);
    expect(search).toHaveBeenCalledTimes(1);
    expect(search).toHaveBeenCalledWith("bolt", 40);
    expect(store.state.filter.query).toBe("bolt");
    expect(all(".zqv-search__name").map((n) => n.textContent)).toEqual(["Bolt Bend", "Alchemy Bolt", "Lightning Bolt", "Thunderbolt"]);
    expect(all(".zqv-search__set")[2]!.textContent).toBe("M10");
  });

  it("picks with the arrows, wrapping, and Enter right after typing", () => {
    const input = q<HTMLInputElement>(".zqv-search__input");
    type(input, "bolt");
    key("Enter", {}, input);
    expect(store.state.selected).toBe(universe.search("bolt")[0]);
    key("ArrowUp", {}, input);
    key("Enter", {}, input);
    expect(universe.name(store.state.selected)).toBe("Thunderbolt");
    key("ArrowDown", {}, input);
    key("ArrowDown", {}, input);
    key("Enter", {}, input);
    expect(universe.name(store.state.selected)).toBe("Alchemy Bolt");
  });

  it("clears text, query and results with Escape", () => {
    const input = q<HTMLInputElement>(".zqv-search__input");
    type(input, "bolt");
    key("ArrowDown", {}, input);
    key("Escape", {}, input);
    expect([input.value, store.state.filter.query, store.state.results.length]).toEqual(["", "", 0]);
  });

  it("is focused by / and selected by Ctrl+K, but not on the title screen", () => {
    const input = q<HTMLInputElement>(".zqv-search__input");
    key("/");
    expect(document.activeElement).toBe(input);
    input.blur();
    store.set("shell", "title");
    key("k", { ctrlKey: true });
    expect(document.activeElement).not.toBe(input);
  });
});

describe("filters", () => {
  beforeEach(() => store.set("shell", "play"));
  const chip = (css: string) => q<HTMLButtonElement>(css);

  it("keeps Colourless disabled and off until a colour is chosen", () => {
    store.patchFilter({ includeColorless: true });
    const colourless = all(".zqv-filters .zqv-chip").find((b) => b.textContent === "Colourless") as HTMLButtonElement;
    expect([colourless.disabled, colourless.getAttribute("aria-pressed")]).toEqual([true, "false"]);
    chip('[data-colour="U"]').click();
    expect([...store.state.filter.colors]).toEqual(["U"]);
    expect([colourless.disabled, colourless.getAttribute("aria-pressed")]).toEqual([false, "true"]);
  });

  it.each([
    ['[data-type="creature"]', () => [...store.state.filter.types], ["creature"]],
    ['[data-rarity="3"]', () => [...store.state.filter.rarities], [3]],
    ['.zqv-filters [data-format="pauper"]', () => [...store.state.filter.formats], ["pauper"]],
    ['[data-match="subset"]', () => store.state.filter.colorMatch, "subset"],
  ])("a press on %s sets the filter", (css, read, value) => {
    chip(css).click();
    expect(read()).toEqual(value);
    expect(chip(css).getAttribute("aria-pressed")).toBe("true");
  });

  it("builds one row per set, hides rows by the sets box and counts the chosen", () => {
    const rows = all(".zqv-setrow");
    expect(rows.length).toBe(universe.meta.sets.length);
    rows.find((r) => r.textContent!.startsWith("KHM"))!.click();
    expect([...store.state.filter.sets]).toEqual([universe.indexOfSetCode("khm")]);
    expect(q(".zqv-filters__setscount").textContent).toBe("1 set selected");
    type(q(".zqv-filters__setsbox"), "kald");
    expect(all(".zqv-setrow").filter((r) => !r.hidden).map((r) => r.querySelector(".zqv-setrow__code")!.textContent)).toEqual(["TKHM", "KHM"]);
  });

  it("shows the linked deck and lets it go in context or entirely", () => {
    store.set("highlightOracles", new Set([0, 1]));
    store.patchFilter({ oracles: new Set([0, 1]) });
    expect(q(".zqv-deck").hidden).toBe(false);
    expect(q(".zqv-deck__count").textContent).toBe("Linked deck · 2 unique cards");
    all(".zqv-deck button").find((b) => b.textContent === "Show in context")!.click();
    expect([store.state.filter.oracles.size, store.state.highlightOracles.size]).toEqual([0, 2]);
    expect(q(".zqv-deck").hidden).toBe(true);
    store.patchFilter({ oracles: new Set([0]) });
    all(".zqv-deck button").find((b) => b.textContent === "Clear")!.click();
    expect([store.state.filter.oracles.size, store.state.highlightOracles.size]).toEqual([0, 0]);
  });

  it("resets every filter but keeps the search text", () => {
    store.patchFilter({ query: "bolt", hideTokens: false, types: new Set(["land"]), years: [2000, 2001] });
    all(".zqv-filters button").find((b) => b.textContent === "Reset filters")!.click();
    expect(store.state.filter).toMatchObject({ query: "bolt", hideTokens: true, years: [1993, 2030] });
    expect(store.state.filter.types.size).toBe(0);
  });

  it("collapses to its tab and gives the left inset back", () => {
    q<HTMLButtonElement>(".zqv-filters__collapse").click();
    expect([q(".zqv-filters").hidden, q(".zqv-filters__tab").hidden, store.state.insets.left]).toEqual([true, false, 0]);
    q<HTMLButtonElement>(".zqv-filters__tab").click();
    expect(q(".zqv-filters").hidden).toBe(false);
  });
});

describe("card panel", () => {
  beforeEach(() => store.set("shell", "play"));

  it("opens on a selection with the printing's facts and closes with ✕ or Escape", () => {
    store.set("selected", printing(1));
    expect(q(".zqv-card").hidden).toBe(false);
    expect(q(".zqv-card__name").textContent).toBe("Lightning Bolt");
    expect(q(".zqv-card__set").textContent).toBe("Limited Edition Alpha (LEA) · 1993");
    expect(q(".zqv-card__artist").textContent).toBe("Illustrated by Christopher Rush");
    expect(q(".zqv-card__price").textContent).toBe("$400.00");
    expect(all(".zqv-badge").map((b) => b.textContent)).toEqual(["Modern", "Legacy", "Vintage"]);
    expect(q(".zqv-card__printingshead").textContent).toBe("Every printing · 2");
    expect(q<HTMLAnchorElement>(".zqv-card__page").href).toBe(universe.scryfallPage(printing(1)));
    q<HTMLButtonElement>(".zqv-card__close").click();
    expect(store.state.selected).toBe(-1);
    expect(q(".zqv-card").hidden).toBe(true);
    store.set("selected", printing(2));
    key("Escape");
    expect(q(".zqv-card").hidden).toBe(true);
  });

  it("shows 16 of 40 printings, the current one among them, and the rest on request", () => {
    const forty = universe.printingsOf(printing(100));
    store.set("selected", forty[29]!);
    const chips = () => all(".zqv-card__printing");
    expect(chips().length).toBe(16);
    expect(chips()[15]!.getAttribute("aria-current")).toBe("true");
    expect(chips()[15]!.title).toMatch(/— currently viewing$/);
    const more = q<HTMLButtonElement>(".zqv-card__more");
    expect(more.textContent).toBe("+24 more");
    more.click();
    expect(chips().length).toBe(40);
  });

  it("writes names and artists as text, never as markup", () => {
    store.set("selected", printing(200));
    expect(q(".zqv-card__name").textContent).toBe('<img src=x onerror="alert(1)">');
    expect(q(".zqv-card img:not(.zqv-card__image)")).toBeNull();
    expect(q(".zqv-card__artist").textContent).toBe("Illustrated by <b>Bold</b>");
    expect(q(".zqv-card__artist b")).toBeNull();
    expect(q(".zqv-card__colourless").textContent).toBe("Colourless");
  });

  it("says so when the image fails", () => {
    store.set("selected", printing(1));
    q(".zqv-card__image").dispatchEvent(new Event("error"));
    expect(q(".zqv-card__frame").classList.contains("zqv-card__frame--failed")).toBe(true);
    expect(q(".zqv-card__unavailable").textContent).toBe("IMAGE UNAVAILABLE");
  });

  it("reports its width as the right inset while open", () => {
    Object.defineProperty(HTMLElement.prototype, "offsetWidth", { configurable: true, get: () => 320 });
    try {
      store.set("selected", printing(1));
      expect(store.state.insets.right).toBeCloseTo(336 * ui_scale(), 6);
      store.set("selected", -1);
      expect(store.state.insets.right).toBe(0);
    } finally {
      delete (HTMLElement.prototype as { offsetWidth?: number }).offsetWidth;
    }
  });
});
const ui_scale = () => Number(q(".zqv-layer").style.getPropertyValue("--zqv-ui-scale") || 1);

describe("card text in the panel", () => {
  let server: Server;
  let origin = "";
  beforeAll(async () => {
    server = createServer((req, res) => {
      res.writeHead(200, { "content-type": "application/json", "access-control-allow-origin": "*" });
      res.end(JSON.stringify({ type_line: "Instant", mana_cost: "{R}", oracle_text: "Lightning Bolt deals 3 damage to any target.\n<script>x</script>", flavor_text: "The sparkmage shrieked." }));
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", () => r()));
    origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(() => new Promise<void>((r) => server.close(() => r())));

  it("shows the service's type line, cost, text and flavour as text", async () => {
    const host = document.createElement("div");
    document.body.append(host);
    const stops: (() => void)[] = [];
    const context = { doc: document, win: window, root: host, universe, store, framed: false, storage: null, scale: () => 1, keep: (s: () => void) => stops.push(s) } as unknown as Ui;
    ui.destroy();
    vi.unstubAllGlobals();
    const panel = cardPanel(context, new CardTextSource(origin));
    host.append(panel);
    store.set("selected", printing(1));
    // The text comes over a real socket from the server above: a busy machine answers in its own time.
    await vi.waitFor(() => expect(panel.querySelector(".zqv-card__oracle")).not.toBeNull(), { timeout: 15_000 });
    expect([...panel.querySelectorAll(".zqv-card__oracle")].map((p) => p.textContent)).toEqual(["Lightning Bolt deals 3 damage to any target.", "<script>x</script>"]);
    expect(panel.querySelector(".zqv-card__typeline")!.textContent).toBe("Instant{R}");
    expect(panel.querySelector(".zqv-card__flavour")!.textContent).toBe("The sparkmage shrieked.");
    expect(panel.querySelector("script")).toBeNull();
    stops.forEach((s) => s());
  });
});

describe("colour pie", () => {
  it("hides on the title screen and while a card is open, mutes off the armed layouts and still flies", () => {
    const pie = q(".zqv-minimap");
    expect(pie.hidden).toBe(true);
    store.set("shell", "play");
    expect(pie.hidden).toBe(false);
    store.set("layout", "sets");
    expect(pie.classList.contains("zqv-minimap--muted")).toBe(true);
    q('.zqv-minimap__wedge[data-colour="R"]').dispatchEvent(new MouseEvent("click", { bubbles: true }));
    expect(store.state.cameraCue).toEqual({ kind: "arm", color: "R" });
    store.set("layout", "price");
    expect(pie.classList.contains("zqv-minimap--muted")).toBe(false);
    store.set("selected", printing(1));
    expect(pie.hidden).toBe(true);
  });

  it("turns its needle with the view", () => {
    store.set("viewHeading", Math.PI / 2);
    expect(q(".zqv-minimap__needle").getAttribute("transform")).toBe("rotate(0.00)");
  });
});

describe("layout switcher", () => {
  it("presses the current layout and sets layout and format focus", () => {
    store.set("shell", "play");
    q<HTMLButtonElement>('[data-layout="timeline"]').click();
    expect(store.state.layout).toBe("timeline");
    expect(q('[data-layout="timeline"]').getAttribute("aria-pressed")).toBe("true");
    expect(q('[data-layout="timeline"]').getAttribute("aria-label")).toBe("Timeline layout — One ring per year; angle is release order within it, height is mana value");
    expect(q(".zqv-switch__description").textContent).toBe("One ring per year; angle is release order within it, height is mana value");
    q<HTMLButtonElement>('.zqv-switch [data-format="pioneer"]').click();
    expect(store.state.formatFocus).toBe("pioneer");
  });
});

describe("settings", () => {
  it("moves the look and shows the telemetry", () => {
    const bloom = q<HTMLInputElement>('.zqv-settings input[aria-label="Bloom"]');
    bloom.value = "2.5";
    bloom.dispatchEvent(new Event("input"));
    expect(store.state.visual.bloom).toBe(2.5);
    expect(q(".zqv-settings__value").textContent).toBe("2.50");
    store.set("stats", { fps: 41.5, visible: 1200, total: 118276, drawCalls: 9, ms: 24.1 });
    expect(q(".zqv-settings__telemetry").textContent).toBe("FPS 41.5VISIBLE 1,200 / 118,276");
    all(".zqv-settings button").find((b) => b.textContent === "Reset look")!.click();
    expect(store.state.visual.bloom).toBe(1);
  });
});

describe("hover tooltip and intro skip", () => {
  it("follows the anchor with the star's facts", () => {
    store.set("shell", "play");
    store.set("hovered", printing(14));
    ui.setHoverAnchor({ x: 100, y: 50 });
    const tip = q(".zqv-hover");
    expect(tip.hidden).toBe(false);
    expect(tip.textContent).toBe("RAlchemy BoltKHM · 2021 · —");
    ui.setHoverAnchor(null);
    expect(tip.hidden).toBe(true);
  });

  it("shows the skip button while the intro plays and sends the cue", () => {
    const skip = q<HTMLButtonElement>(".zqv-skip");
    expect(skip.hidden).toBe(true);
    store.set("cinematic", true);
    expect(skip.hidden).toBe(false);
    skip.click();
    expect(store.state.cameraCue).toEqual({ kind: "skip-cinematic" });
  });
});

describe("tour", () => {
  it("leaves the title screen, walks seven steps by buttons and arrows, and ends with Escape", () => {
    q<HTMLButtonElement>(".zqv-title__tour").click();
    expect(store.state.shell).toBe("play");
    expect(q(".zqv-tour").hidden).toBe(false);
    expect(q(".zqv-tour__counter").textContent).toBe("1 of 7");
    expect(q(".zqv-tour").classList.contains("zqv-tour--veiled")).toBe(true);
    key("ArrowRight");
    key("ArrowRight");
    expect(q(".zqv-tour__title").textContent).toBe("Find a card");
    expect(q(".zqv-tour__spot").hidden).toBe(false);
    q<HTMLButtonElement>(".zqv-filters__collapse").click();
    key("ArrowRight");
    expect(q(".zqv-filters").hidden).toBe(false);
    for (let k = 0; k < 3; k++) q<HTMLButtonElement>(".zqv-tour__next").click();
    expect(q(".zqv-tour__counter").textContent).toBe("7 of 7");
    expect(q(".zqv-tour__next").textContent).toBe("Done");
    key("ArrowLeft");
    expect(q(".zqv-tour__counter").textContent).toBe("6 of 7");
    key("Escape");
    expect(q(".zqv-tour").hidden).toBe(true);
  });

  it("closes when the title screen opens", () => {
    ui.openTour();
    ui.openTitle();
    expect(q(".zqv-tour").hidden).toBe(true);
  });
});
