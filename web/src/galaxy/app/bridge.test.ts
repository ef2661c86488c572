import { describe, expect, it, vi } from "vitest";
import { tinyUniverse, id } from "../data/testCatalogue.test-helpers";
import { MAX_ENTRY_LENGTH, MAX_HIGHLIGHT_ENTRIES, interceptOutsideLinks, listenToParent, outsideAddress, postToParent, readIncoming } from "./bridge";
import { GalaxyStore } from "./store";

const u = tinyUniverse();
const ORIGIN = "mlg-app://localhost";

// A framed page's window: its own origin, a parent that records what it is sent.
function framedWindow(origin = ORIGIN) {
  const parent = { postMessage: vi.fn() };
  const win = Object.assign(new EventTarget(), {
    parent,
    location: { origin, href: `${origin}/glimmerfen/index.html` },
    document: new EventTarget(),
  });
  return { win: win as unknown as Window, parent };
}

function message(win: Window, data: unknown, from: { source?: unknown; origin?: string } = {}) {
  const event = new Event("message") as MessageEvent;
  Object.assign(event, { data, source: from.source ?? win.parent, origin: from.origin ?? ORIGIN });
  win.dispatchEvent(event);
}

describe("messages to the main window", () => {
  it("go to the app's own origin only, and nowhere from an opaque origin or an unframed page", () => {
    const { win, parent } = framedWindow();
    postToParent(win, { type: "ready", cards: 14 });
    expect(parent.postMessage).toHaveBeenCalledWith({ source: "glimmerfen", type: "ready", cards: 14 }, ORIGIN);
    const opaque = framedWindow("null");
    postToParent(opaque.win, { type: "error", message: "x" });
    expect(opaque.parent.postMessage).not.toHaveBeenCalled();
    const alone = framedWindow().win as unknown as { parent: unknown };
    const post = vi.fn();
    Object.assign(alone, { parent: alone, postMessage: post });
    postToParent(alone as unknown as Window, { type: "ready", cards: 1 });
    expect(post).not.toHaveBeenCalled();
  });
});

describe("messages from the main window", () => {
  const long = "x".repeat(MAX_ENTRY_LENGTH + 1);
  it.each<[string, unknown, unknown]>([
    ["a highlight", { source: "glimmerfen", type: "highlight", names: ["Opt"] }, { type: "highlight", names: ["Opt"], uuids: [] }],
    ["a set", { source: "glimmerfen", type: "show-set", code: "m10" }, { type: "show-set", code: "m10" }],
    ["a clear", { source: "glimmerfen", type: "clear-highlight", extra: 1 }, { type: "clear-highlight" }],
    ["not an object", "highlight", null],
    ["a list", [{ source: "glimmerfen" }], null],
    ["another source", { source: "other", type: "clear-highlight" }, null],
    ["an unknown type", { source: "glimmerfen", type: "explode" }, null],
    ["names that are not a list", { source: "glimmerfen", type: "highlight", names: "Opt" }, null],
    ["odd names", { source: "glimmerfen", type: "highlight", names: ["Opt", 5] }, null],
    ["a huge list", { source: "glimmerfen", type: "highlight", uuids: Array(MAX_HIGHLIGHT_ENTRIES + 1).fill("a") }, null],
    ["a huge name", { source: "glimmerfen", type: "highlight", names: [long] }, null],
    ["a set code that is not text", { source: "glimmerfen", type: "show-set", code: 3 }, null],
  ])("%s", (_, data, want) => {
    expect(readIncoming(data)).toEqual(want);
  });

  it("are taken only from the parent window on the app's own origin", () => {
    const { win } = framedWindow();
    const store = new GalaxyStore();
    listenToParent(win, u, store);
    const show = { source: "glimmerfen", type: "show-set", code: "ICE" };
    message(win, show, { source: {} });
    message(win, show, { origin: "https://evil.test" });
    expect(store.state.layout).toBe("galaxy");
    message(win, show);
    expect(store.state.layout).toBe("sets");
    expect([...store.state.filter.sets]).toEqual([1]);
  });

  it("light names and printing ids, ignore an unknown set, and clear both highlight and card filter", () => {
    const { win } = framedWindow();
    const store = new GalaxyStore();
    listenToParent(win, u, store);
    message(win, { source: "glimmerfen", type: "highlight", names: ["fire", "Nothing"], uuids: [id(6), "bad"] });
    const lit = [...store.state.highlightOracles].map((o) => u.nameOfOracle(o)).sort();
    expect(lit).toEqual(["Counterspell", "Fire // Ice"]);
    message(win, { source: "glimmerfen", type: "show-set", code: "zzz" });
    expect(store.state.layout).toBe("galaxy");
    store.patchFilter({ oracles: new Set([1]) });
    message(win, { source: "glimmerfen", type: "clear-highlight" });
    expect(store.state.highlightOracles.size).toBe(0);
    expect(store.state.filter.oracles.size).toBe(0);
  });
});

describe("outside links", () => {
  it.each<[string, string | null]>([
    ["https://scryfall.com/card/x", "https://scryfall.com/card/x"],
    ["http://example.com", "http://example.com/"],
    ["/glimmerfen/?card=1", null],
    ["mlg-app://localhost/x", null],
    ["mailto:a@b.c", null],
    ["javascript:void(0)", null],
  ])("%s", (href, want) => {
    expect(outsideAddress(href, framedWindow().win)).toBe(want);
  });

  it("hands a plain primary click on one to the parent and leaves the rest alone", () => {
    const { win, parent } = framedWindow();
    interceptOutsideLinks(win);
    const click = (init: MouseEventInit, href = "https://scryfall.com/card/x", handled = false) => {
      const link = { getAttribute: () => href };
      const event = new Event("click", { cancelable: true }) as MouseEvent;
      Object.assign(event, { button: 0, metaKey: false, ctrlKey: false, shiftKey: false, altKey: false, ...init });
      Object.defineProperty(event, "target", { value: { closest: () => link } });
      if (handled) event.preventDefault();
      win.document.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(click({})).toBe(true);
    expect(parent.postMessage).toHaveBeenCalledWith({ source: "glimmerfen", type: "open-external", url: "https://scryfall.com/card/x" }, ORIGIN);
    expect(click({ ctrlKey: true })).toBe(false);
    expect(click({ button: 1 })).toBe(false);
    expect(click({}, "/glimmerfen/")).toBe(false);
    click({}, "https://scryfall.com/card/y", true);
    expect(parent.postMessage).toHaveBeenCalledTimes(1);
  });
});
