// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { createArenaMetaCache } from "../cards/arena/arenaMeta";
import { metaGuessSeam, trackerRecordsSeam } from "./services";
import { installSteppedFrames, type SteppedFrames } from "../testing/steppedFrames";
import OverlayApp from "./OverlayApp";
import { flushPrefsEvent } from "./overlayPrefs";
import { connectCompanionSeams, type CardMeta } from "./seams";

let shell: FakeShell;
let frames: SteppedFrames;
let restoreSeams: (() => void) | undefined;

const NOW = new Date(2026, 6, 15, 20, 0).getTime();
const META = { date: "2026-07-15", formats: [{ id: "standard", featured: true }], decks: { d: { id: "d", name: "Azorius Control", archetype: "Azorius Control" } } };
const playing = (extra: Record<string, unknown> = {}) => ({
  matchId: "m1",
  phase: "playing",
  startedAt: NOW - 372_000,
  eventId: "Ladder",
  bestOf: 1,
  opponentName: "Rival",
  deckId: "d1",
  deckName: "Mono-Red Mice",
  library: [
    { grpId: 11, remaining: 3, total: 4 },
    { grpId: 12, remaining: 1, total: 4 },
    { grpId: 13, remaining: 16, total: 17 },
  ],
  libraryTotal: 40,
  turn: 4,
  onPlay: true,
  ...extra,
});

function setup(options: { prefs?: Record<string, unknown>; live?: unknown; geometry?: unknown; extentFails?: boolean } = {}) {
  localStorage.setItem("kst.prefs", JSON.stringify({ overlayWindowModeChosen: true, ...options.prefs }));
  shell = installFakeShell("overlay");
  frames = installSteppedFrames();
  shell.answers.set("tracker_live", options.live === undefined ? playing() : options.live);
  shell.answers.set("tracker_matches", []);
  shell.answers.set("overlay_get_geometry", options.geometry ?? null);
  shell.answers.set("overlay_layer_geometry", null);
  for (const cmd of ["overlay_set_window_mode", "overlay_set_click_through", "overlay_save_geometry", "overlay_set_post_match", "overlay_user_close"]) shell.answers.set(cmd, null);
  shell.answers.set("overlay_set_extent", options.extentFails ? new Error("no window") : null);
  shell.windowValues.set("outerSize", { width: 228, height: 34 });
  shell.windowValues.set("outerPosition", { x: 40, y: 60 });
}

async function mount(ui = <OverlayApp />) {
  const view = render(ui);
  await act(async () => {});
  await act(async () => frames.step());
  await act(async () => {});
  return view;
}

async function live(payload: unknown) {
  act(() => shell.fire("tracker:live", payload));
  await act(async () => frames.step());
  await act(async () => {});
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(Date, "now").mockReturnValue(NOW);
});
afterEach(() => {
  cleanup();
  flushPrefsEvent();
  restoreSeams?.();
  restoreSeams = undefined;
  shell?.remove();
});

describe("live updates", () => {
  it("draws a burst of ten events once, with the last", async () => {
    setup();
    let commits = 0;
    const view = await mount(
      <Profiler id="overlay" onRender={() => (commits += 1)}>
        <OverlayApp />
      </Profiler>,
    );
    const before = frames.requested();
    commits = 0;
    act(() => {
      for (let i = 1; i <= 10; i++) shell.fire("tracker:live", playing({ opponentName: `Rival ${i}` }));
    });
    expect(frames.requested() - before).toBe(1);
    expect(commits).toBe(0);
    await act(async () => frames.step());
    expect(commits).toBe(1);
    expect(view.container.textContent).toContain("Rival 10");
    expect(view.container.textContent).not.toContain("Rival 9");
  });

  it("ticks the match clock only while the window can be seen, and is right again when shown", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    const visibility = vi.spyOn(document, "visibilityState", "get");
    try {
      setup({ prefs: { overlayBarClock: true } });
      const view = await mount();
      const clock = () => view.container.querySelector(".overlay-bar__clock")?.textContent;
      expect(clock()).toBe("6:12");
      visibility.mockReturnValue("hidden");
      act(() => void document.dispatchEvent(new Event("visibilitychange")));
      vi.spyOn(Date, "now").mockReturnValue(NOW + 5_000);
      await act(async () => vi.advanceTimersByTime(5_000));
      expect(clock()).toBe("6:12");
      expect(vi.getTimerCount()).toBe(0);
      visibility.mockReturnValue("visible");
      act(() => void document.dispatchEvent(new Event("visibilitychange")));
      expect(clock()).toBe("6:17");
      vi.spyOn(Date, "now").mockReturnValue(NOW + 6_000);
      await act(async () => vi.advanceTimersByTime(1_000));
      expect(clock()).toBe("6:18");
    } finally {
      visibility.mockRestore();
      vi.useRealTimers();
    }
  });

  it("keeps the finished match in companion mode with its clock stopped, and empties in overlay mode", async () => {
    setup({ prefs: { overlayWindowMode: "companion", overlayBarClock: true } });
    const view = await mount();
    expect(view.container.querySelector(".overlay-bar__clock")?.textContent).toBe("6:12");
    vi.spyOn(Date, "now").mockReturnValue(NOW + 60_000);
    await live(null);
    expect(view.container.textContent).toContain("Rival");
    expect(view.container.querySelector(".overlay-shell")?.classList.contains("is-companion")).toBe(true);
    expect(view.container.querySelector(".overlay-bar__clock")?.textContent).toBe("6:12");
    cleanup();
    shell.remove();
    setup();
    const hud = await mount();
    expect(hud.container.textContent).toContain("Rival");
    await live(null);
    expect(hud.container.innerHTML).toBe("");
  });

  it("reloads the history when a match ends or the live state clears", async () => {
    setup();
    await mount();
    const first = shell.calls("tracker_matches").length;
    await live(playing({ turn: 5 }));
    expect(shell.calls("tracker_matches").length).toBe(first);
    await live(playing({ phase: "ended", result: "win" }));
    await live(null);
    expect(shell.calls("tracker_matches").length).toBe(first + 2);
  });

  it.each([["text"], [{ phase: "paused", matchId: "m1" }], [[playing()]]])("treats the payload %j as no match", async (payload) => {
    setup();
    const view = await mount();
    await live(payload);
    expect(view.container.innerHTML).toBe("");
  });
});

describe("mode chooser", () => {
  it("asks at the first match and stores the choice for good", async () => {
    setup({ prefs: { overlayWindowModeChosen: false } });
    await mount();
    expect(screen.getByText("How should this window work?")).toBeTruthy();
    expect(shell.calls("overlay_set_window_mode")).toEqual([{ companion: false }]);
    fireEvent.click(screen.getByText("Normal window"));
    await act(async () => {});
    expect(JSON.parse(localStorage.getItem("kst.prefs")!)).toMatchObject({ overlayWindowMode: "companion", overlayWindowModeChosen: true });
    expect(shell.calls("overlay_set_window_mode")).toEqual([{ companion: false }, { companion: true }]);
    expect(screen.queryByText("How should this window work?")).toBeNull();
    await live(playing({ matchId: "m2" }));
    expect(screen.queryByText("How should this window work?")).toBeNull();
  });
});

describe("mode chooser and the window's size", () => {
  it("leaves the bar in a bar's window when the chooser is answered before its room was made", async () => {
    setup({ prefs: { overlayWindowModeChosen: false } });
    // The window's size is slow to answer: the player picks a mode first.
    let answer: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (answer = resolve));
    shell.windowValues.set("outerSize", () => held.then(() => ({ width: 228, height: 34 })));
    await mount();
    fireEvent.click(screen.getByText("HUD over Arena"));
    await act(async () => {});
    answer();
    for (let i = 0; i < 5; i++) await act(async () => {});
    expect(shell.calls("overlay_set_extent").at(-1)).toEqual({ width: 228, height: 34, compact: true });
  });

  it("makes the question's room inside the monitor when the bar sits at its bottom", async () => {
    setup({ prefs: { overlayWindowModeChosen: false } });
    shell.answers.set("overlay_set_extent", (args: Record<string, unknown>) => {
      shell.windowValues.set("outerSize", { width: args.width, height: args.height });
      return null;
    });
    shell.windowValues.set("currentMonitor", { position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 });
    shell.windowValues.set("outerPosition", { x: 40, y: 1040 });
    await mount();
    for (let i = 0; i < 3; i++) await act(async () => {});
    expect(shell.calls("overlay_set_extent").at(-1)).toEqual({ width: 228, height: 220, compact: false });
    expect(shell.windowOps).toContain("setPosition(40,860)");
  });
});

describe("sizing", () => {
  it("starts collapsed at the stored width and keeps the stored expansion for the match", async () => {
    setup({ geometry: { x: 10, y: 20, width: 300, height: 400, expanded: true } });
    await mount();
    const extents = shell.calls("overlay_set_extent");
    expect(extents[0]).toEqual({ width: 300, height: 34, compact: true });
    expect(extents).toContainEqual({ width: 300, height: 400, compact: false });
  });

  it("saves the remembered expanded height when collapsing, never the bar's", async () => {
    setup({ prefs: { overlayStartExpanded: true } });
    shell.windowValues.set("outerSize", { width: 250, height: 300 });
    await mount();
    fireEvent.click(screen.getByTitle("Collapse to bar"));
    await act(async () => {});
    await act(async () => {});
    expect(JSON.parse(localStorage.getItem("kst.prefs")!).overlayStartExpanded).toBe(false);
    expect(shell.calls("overlay_set_extent").at(-1)).toEqual({ width: 250, height: 34, compact: true });
    expect(shell.calls("overlay_save_geometry").at(-1)).toEqual({ geometry: { x: 40, y: 60, width: 250, height: 300, expanded: false } });
  });

  it.each([
    [{ width: 1000, height: 5000 }, { width: 420, height: 900 }],
    [{ width: 10, height: 20 }, { width: 164, height: 120 }],
  ])("holds the window %j within the limits", async (size, want) => {
    setup({ prefs: { overlayStartExpanded: true } });
    shell.windowValues.set("outerSize", size);
    await mount();
    expect(shell.calls("overlay_set_extent")).toContainEqual({ ...want, compact: false });
  });

  it("sets only the window's size when the extent command fails", async () => {
    setup({ prefs: { overlayStartExpanded: true }, extentFails: true });
    shell.windowValues.set("outerSize", { width: 250, height: 300 });
    await mount();
    expect(shell.windowOps).toContain("setSize(250,300)");
  });

  it("grows for the summary without storing the growth", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    try {
      setup();
      await mount();
      const prefsBefore = localStorage.getItem("kst.prefs");
      await live(playing({ phase: "ended", result: "win" }));
      expect(shell.calls("overlay_set_extent").at(-1)).toEqual({ width: 228, height: 252, compact: false });
      // The window's own resize notification for that growth is not taken as the user's.
      shell.windowValues.set("outerSize", { width: 228, height: 252 });
      act(() => shell.fire("mlg://resized", { width: 228, height: 252 }));
      await act(async () => vi.advanceTimersByTime(1000));
      expect(shell.calls("overlay_save_geometry")).toHaveLength(0);
      expect(localStorage.getItem("kst.prefs")).toBe(prefsBefore);
      expect(screen.getByText("Progression graph starts on your second game with this deck")).toBeTruthy();
    } finally {
      vi.useRealTimers();
    }
  });

  it("waits with a wished-for expansion until the match has something to show", async () => {
    setup({ prefs: { overlayStartExpanded: true }, live: { matchId: "m1", phase: "playing", startedAt: NOW, eventId: "Ladder", bestOf: 1 } });
    const view = await mount();
    expect(view.container.querySelector(".overlay-shell")?.classList.contains("is-compact")).toBe(true);
    await live(playing());
    await act(async () => {});
    expect(view.container.querySelector(".overlay-shell")?.classList.contains("is-compact")).toBe(false);
  });
});

describe("fitting the window to what it shows", () => {
  // A stand-in for the layout the test's document has none of: the bar, header, tabs and foot at their
  // heights, card rows 44 px each from the list's top, and a summary 150 px tall with its graph (60
  // without), whatever room each has been given; with `chooser`, the window-mode chooser that tall.
  const HEIGHTS: Record<string, number> = { "overlay-bar": 34, "overlay-sub": 18, "overlay-tabs": 24, "overlay-foot": 26 };
  function layOut({ chooser }: { chooser?: number } = {}) {
    // The window takes the extent asked for.
    shell.answers.set("overlay_set_extent", (args: Record<string, unknown>) => {
      shell.windowValues.set("outerSize", { width: args.width, height: args.height });
      return null;
    });
    const own = (el: Element, names: string[]) => names.find((n) => el.classList.contains(n));
    vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(function (this: HTMLElement) {
      const name = own(this, Object.keys(HEIGHTS));
      return name ? HEIGHTS[name]! : 0;
    });
    // Boxes from the list's (or summary's) top: row i ends at 44 (i + 1), the groups after the last
    // row, the summary's last part at 150.
    const rect = (top: number, bottom: number) =>
      ({ x: 0, y: top, top, bottom, left: 0, right: 0, width: 0, height: bottom - top, toJSON: () => ({}) }) as DOMRect;
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
      if (this.classList.contains("overlay-groups")) return rect(0, this.querySelectorAll(".overlay-row").length * 44);
      if (this.parentElement?.classList.contains("overlay-summary") && !this.nextElementSibling) {
        return rect(0, this.classList.contains("overlay-summary__graph") ? 150 : 60);
      }
      if (chooser && this.parentElement?.classList.contains("overlay-chooser") && !this.nextElementSibling) return rect(0, chooser);
      const rows = [...(this.closest(".overlay-body-list")?.querySelectorAll(".overlay-row") ?? [])];
      const i = rows.indexOf(this);
      return i < 0 ? rect(0, 0) : rect(i * 44, (i + 1) * 44);
    });
  }
  const tenCards = Array.from({ length: 10 }, (_, i) => ({ grpId: 20 + i, remaining: 2, total: 4 }));
  // A 1920 x 1080 monitor whose bottom panel leaves windows the top 500 pixels.
  const monitor = { position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1, workArea: { position: { x: 0, y: 0 }, size: { width: 1920, height: 500 } } };

  it("opens the first expansion to the library within the work area, and keeps that height", async () => {
    setup({ live: playing({ library: tenCards, libraryTotal: 20 }) });
    layOut();
    shell.windowValues.set("currentMonitor", monitor);
    await mount();
    fireEvent.click(screen.getByTitle("Expand deck tracker"));
    await act(async () => {});
    await act(async () => {});
    // 102 px around the list and its ten rows of 44 would take 542: the work area's 500 it is, moved up
    // into it.
    expect(shell.calls("overlay_set_extent").at(-1)).toEqual({ width: 228, height: 500, compact: false });
    expect(shell.windowOps).toContain("setPosition(40,0)");
    expect(shell.calls("overlay_save_geometry").at(-1)).toEqual({ geometry: { x: 40, y: 60, width: 228, height: 500, expanded: true } });
    expect(localStorage.getItem("kst.overlay.heightSettled")).toBe("1");

    fireEvent.click(screen.getByTitle("Collapse to bar"));
    await act(async () => {});
    fireEvent.click(screen.getByTitle("Expand deck tracker"));
    await act(async () => {});
    await act(async () => {});
    expect(shell.calls("overlay_set_extent").at(-1)).toEqual({ width: 228, height: 500, compact: false });
  });

  // A player busy in the match may never answer the window-mode question: the chooser's room goes when
  // the match ends, and the summary keeps the height it needs all the same.
  it.each<[string, boolean, boolean]>([
    ["the question was answered before", true, false],
    ["the question is answered during the match", false, true],
    ["the question went unanswered", false, false],
  ])("gives the summary its own height when %s", async (_name, chosen, answer) => {
    setup({ prefs: { overlayWindowModeChosen: chosen } });
    layOut();
    await mount();
    if (!chosen) {
      await act(async () => {});
      expect(shell.calls("overlay_set_extent").at(-1)).toEqual({ width: 228, height: 220, compact: false });
    }
    if (answer) {
      fireEvent.click(screen.getByText("HUD over Arena"));
      for (let i = 0; i < 3; i++) await act(async () => {});
      expect(shell.calls("overlay_set_extent").at(-1)).toEqual({ width: 228, height: 34, compact: true });
    }
    // The history read again at the match's end is slow to come: nothing redraws the summary meanwhile.
    shell.answers.set("tracker_matches", () => new Promise(() => undefined));
    await live(playing({ phase: "ended", result: "win" }));
    for (let i = 0; i < 3; i++) await act(async () => {});
    // The bar, header and foot (78 px) and the summary's 60.
    expect(shell.calls("overlay_set_extent").at(-1)).toEqual({ width: 228, height: 138, compact: false });
    expect(screen.getByText("Progression graph starts on your second game with this deck")).toBeTruthy();
  });

  // The window-mode question asked at the first match, and the player's toggles, in every order up to
  // three toggles, with each answer at each place between them or never, from a collapsed start and
  // from an expanded one, one move at a time or faster than the window follows; then the match ends (the player folding its summary away and back) and a
  // second one begins (asking again when still unanswered). Whatever the order, after each step the
  // window fits what the page shows: the question whole (220 at least, more when it wraps), the bar's 34, the summary's
  // own height, or the whole library as the first expansion of an answered question fits it. And the
  // stored geometry carries the player's wish and, once its height counts as the player's, the
  // library's height and no other into the next match.
  describe("over every order of the question and the toggles", () => {
    type Move = "toggle" | "HUD over Arena" | "Normal window";
    const ANSWERS: Move[] = ["HUD over Arena", "Normal window"];
    const orders: Move[][] = [];
    for (let toggles = 0; toggles <= 3; toggles++) {
      const run = (n: number): Move[] => Array.from({ length: n }, () => "toggle");
      for (let at = 0; at <= toggles; at++) for (const answer of ANSWERS) orders.push([...run(at), answer, ...run(toggles - at)]);
      orders.push(run(toggles));
    }
    const named = (startExpanded: boolean, order: Move[]) => {
      let expanded = startExpanded;
      const words = order.map((move) => {
        if (move !== "toggle") return move;
        expanded = !expanded;
        return expanded ? "expand" : "collapse";
      });
      const start = startExpanded ? "starting expanded" : "starting collapsed";
      return [start, ...words, ...(order.some((m) => m !== "toggle") ? [] : ["never answer"])].join(", ");
    };
    const cases = [false, true].flatMap((startExpanded) =>
      [false, true].flatMap((quick) =>
        orders.map((order) => [`${named(startExpanded, order)}${quick ? ", all at once" : ""}`, startExpanded, quick, order] as const),
      ),
    );
    // The bar, header, tabs and foot (102 px) around ten rows of 44.
    const LIST_HEIGHT = 102 + 10 * 44;
    // The bar, header and foot (78 px) around the summary's 60.
    const SUMMARY_HEIGHT = 138;
    // The bar over a chooser whose text wraps to 200 px.
    const CHOOSER_HEIGHT = 34 + 200;

    const shows = (container: HTMLElement) => {
      if (container.querySelector(".overlay-chooser")) return "chooser";
      if (container.querySelector(".overlay-summary")) return "summary";
      if (container.querySelector(".overlay-body-list")) return "list";
      return "bar";
    };
    const windowExtent = () => {
      const last = shell.calls("overlay_set_extent").at(-1);
      return last ? { height: last.height, compact: last.compact } : { height: 34, compact: true };
    };
    const wantedExtent: Record<string, (e: { height: unknown; compact: unknown }) => boolean> = {
      chooser: (e) => e.compact === false && Number(e.height) >= CHOOSER_HEIGHT,
      bar: (e) => e.compact === true && e.height === 34,
      list: (e) => e.compact === false && e.height === LIST_HEIGHT,
      summary: (e) => e.compact === false && e.height === SUMMARY_HEIGHT,
    };
    const settle = async () => {
      for (let i = 0; i < 6; i++) await act(async () => {});
    };

    it.each(cases)("%s", async (_name, startExpanded, quick, order) => {
      setup({ prefs: { overlayWindowModeChosen: false, overlayStartExpanded: startExpanded }, live: playing({ library: tenCards, libraryTotal: 20 }) });
      layOut({ chooser: 200 });
      // The native side keeps what the page saves and answers it at the next match.
      let stored: Record<string, unknown> | null = null;
      shell.answers.set("overlay_save_geometry", (args: Record<string, unknown>) => {
        stored = args.geometry as Record<string, unknown>;
        return null;
      });
      shell.answers.set("overlay_get_geometry", () => stored);
      const view = await mount();
      await settle();
      let wish = startExpanded;
      const steps: string[] = [];
      const check = (what: string) => {
        const showing = shows(view.container);
        const extent = windowExtent();
        steps.push(`${what}: ${showing} in ${JSON.stringify(extent)}`);
        expect(wantedExtent[showing]!(extent), steps.join("\n")).toBe(true);
        if (stored) {
          expect(stored.expanded, `stored after ${what}`).toBe(wish);
          if (localStorage.getItem("kst.overlay.heightSettled") === "1") expect(stored.height, `stored after ${what}`).toBe(LIST_HEIGHT);
        }
      };
      check("the match begins");
      const act1 = async (move: Move, wait = true) => {
        if (move === "toggle") {
          // (The summary opens a bar by itself: the button says what a click does.)
          const button = screen.getByRole("button", { name: /Expand deck tracker|Collapse to bar/ });
          wish = button.title === "Expand deck tracker";
          fireEvent.click(button);
        } else fireEvent.click(screen.getByText(move));
        if (!wait) return;
        await settle();
        check(move === "toggle" ? (wish ? "expand" : "collapse") : move);
      };
      for (const move of order) await act1(move, !quick);
      if (quick) {
        await settle();
        check(order.join(", ") || "nothing");
      }
      expect(shows(view.container)).toBe(order.some((m) => m !== "toggle") ? (wish ? "list" : "bar") : "chooser");

      await live(playing({ phase: "ended", result: "win", library: tenCards, libraryTotal: 20 }));
      await settle();
      check("the match ends");
      await act1("toggle");
      await act1("toggle");
      expect(shows(view.container)).toBe(wish ? "summary" : "bar");

      await live(playing({ matchId: "m2", library: tenCards, libraryTotal: 20 }));
      await settle();
      check("the next match begins");
      if (shows(view.container) === "chooser") {
        await act1("HUD over Arena");
      }
      expect(shows(view.container)).toBe(wish ? "list" : "bar");
      await act1("toggle");
      await act1("toggle");
    });
  });

  it("gives the summary its own height, following it as it grows, and the next match the list's again", async () => {
    localStorage.setItem("kst.overlay.heightSettled", "1");
    setup({ geometry: { x: 40, y: 60, width: 228, height: 600, expanded: true } });
    restoreSeams = connectCompanionSeams({ records: trackerRecordsSeam });
    layOut();
    await mount();
    expect(shell.calls("overlay_set_extent").at(-1)).toEqual({ width: 228, height: 600, compact: false });
    // The history read once the match has ended holds two games on the deck: a graph to draw.
    const game = (i: number) => ({ matchId: `g${i}`, startedAt: NOW - i * 600_000, endedAt: NOW - i * 600_000 + 300_000, eventId: "Ladder", result: "win", deckId: "d1" });
    let answerHistory: () => void = () => undefined;
    const history = new Promise<void>((resolve) => (answerHistory = resolve));
    shell.answers.set("tracker_matches", () => history.then(() => [game(1), game(2)]));
    await live(playing({ phase: "ended", result: "win" }));
    await act(async () => {});
    // The bar, header and foot (78 px) and the summary's 60 before the history, its 150 after.
    expect(shell.calls("overlay_set_extent").at(-1)).toEqual({ width: 228, height: 138, compact: false });
    answerHistory();
    for (let i = 0; i < 3; i++) await act(async () => {});
    expect(shell.calls("overlay_set_extent").at(-1)).toEqual({ width: 228, height: 228, compact: false });
    await live(playing({ matchId: "m2" }));
    await act(async () => {});
    expect(shell.calls("overlay_set_extent").at(-1)).toEqual({ width: 228, height: 600, compact: false });
  });
});

describe("moving and resizing", () => {
  const monitor = { position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 };

  it("snaps and saves after a bar drag, and never saves a later native re-placement", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    try {
      setup();
      shell.windowValues.set("currentMonitor", monitor);
      shell.windowValues.set("outerPosition", { x: 10, y: 200 });
      const view = await mount();
      fireEvent.pointerDown(view.container.querySelector(".overlay-bar")!, { button: 0 });
      act(() => shell.fire("mlg://moved", { x: 10, y: 200 }));
      await act(async () => vi.advanceTimersByTime(140));
      await act(async () => {});
      expect(shell.windowOps).toContain("setPosition(0,200)");
      expect(shell.calls("overlay_save_geometry")).toEqual([{ geometry: { x: 10, y: 200, width: 228, height: 120, expanded: false } }]);
      act(() => shell.fire("mlg://moved", { x: 500, y: 500 }));
      await act(async () => vi.advanceTimersByTime(1000));
      expect(shell.calls("overlay_save_geometry")).toHaveLength(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it("starts the window's resize drag from a handle and saves 400 ms later", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    try {
      setup({ prefs: { overlayStartExpanded: true } });
      shell.windowValues.set("outerSize", { width: 250, height: 300 });
      const view = await mount();
      const handles = [...view.container.querySelectorAll(".overlay-handle")].map((h) => h.className);
      expect(handles).toEqual(["overlay-handle is-east", "overlay-handle is-west", "overlay-handle is-north", "overlay-handle is-south", "overlay-handle is-southeast"]);
      shell.windowValues.set("outerSize", { width: 300, height: 410 });
      fireEvent.mouseDown(view.container.querySelector(".overlay-handle.is-southeast")!, { button: 0 });
      await act(async () => {});
      expect(shell.windowOps).toContain("startResizeDragging(SouthEast)");
      await act(async () => vi.advanceTimersByTime(400));
      await act(async () => {});
      expect(shell.calls("overlay_save_geometry").at(-1)).toEqual({ geometry: { x: 40, y: 60, width: 300, height: 410, expanded: true } });
    } finally {
      vi.useRealTimers();
    }
  });

  it("keeps an expanded window inside its monitor", async () => {
    setup();
    shell.windowValues.set("currentMonitor", monitor);
    shell.windowValues.set("outerPosition", { x: 1800, y: 1000 });
    await mount();
    shell.windowValues.set("outerSize", { width: 250, height: 300 });
    fireEvent.click(screen.getByTitle("Expand deck tracker"));
    await act(async () => {});
    await act(async () => {});
    expect(shell.windowOps).toContain("setPosition(1670,780)");
  });
});

describe("card lists", () => {
  const meta = new Map<number, CardMeta>([
    [11, { name: "Heartfire Hero", typeLine: "Creature — Mouse Soldier", isLand: false, cmc: 1, manaCost: "{R}", artUrl: "https://evil.example/a.jpg" }],
    [12, { name: "Monstrous Rage", typeLine: "Instant", isLand: false, cmc: 1, manaCost: "{R}{R}{R}{R}{R}{R}" }],
    [13, { name: "Mountain", typeLine: "Basic Land — Mountain", isLand: true, artUrl: "https://cards.scryfall.io/art_crop/m.jpg" }],
  ]);

  it("shows each card's chance over the library, shaded against the best, and the land chance on the bar", async () => {
    setup({ prefs: { overlayStartExpanded: true } });
    shell.windowValues.set("outerSize", { width: 250, height: 300 });
    restoreSeams = connectCompanionSeams({ cards: { metaOf: (id) => meta.get(id) } });
    const view = await mount();
    const row = (id: number) => view.container.querySelector(`[data-grp="${id}"]`) as HTMLElement;
    expect(row(13).querySelector(".overlay-row__chance")?.textContent).toBe("40%");
    expect(row(11).querySelector(".overlay-row__chance")?.textContent).toBe("7.5%");
    expect(row(12).querySelector(".overlay-row__chance")?.textContent).toBe("2.5%");
    expect(row(13).style.getPropertyValue("--shade")).toBe("1");
    expect(row(11).style.getPropertyValue("--shade")).toBe(String(7.5 / 40));
    expect(row(11).querySelector("img")).toBeNull();
    expect(row(13).querySelector("img")?.getAttribute("src")).toBe("https://cards.scryfall.io/art_crop/m.jpg");
    expect(row(12).querySelector(".pip")).toBeNull();
    fireEvent.click(screen.getByTitle("Collapse to bar"));
    await act(async () => {});
    expect(screen.getByText("Land 40%").getAttribute("title")).toBe("Next card is a land: 40% · 16 lands left");
  });

  it("lists unknown cards as spells named by id, without a land chance", async () => {
    setup({ prefs: { overlayStartExpanded: true } });
    shell.windowValues.set("outerSize", { width: 250, height: 300 });
    const view = await mount();
    expect(screen.getByText("Card 13")).toBeTruthy();
    expect([...view.container.querySelectorAll(".overlay-group")].map((g) => g.className)).toEqual(["overlay-group is-spell"]);
    fireEvent.click(screen.getByTitle("Collapse to bar"));
    await act(async () => {});
    expect(view.container.querySelector(".overlay-bar__land")).toBeNull();
  });

  it("shows the untracked note for a queue of an untracked format, and no guess", async () => {
    setup({ prefs: { overlayStartExpanded: true }, live: playing({ eventId: "Historic_Ladder", opponentSeen: [5, 6] }) });
    shell.windowValues.set("outerSize", { width: 250, height: 300 });
    const guess = vi.fn(() => ({ archetype: "Azorius Control", confidence: 0.8 }));
    restoreSeams = connectCompanionSeams({ guess: { isUntrackedFormat: (id) => id.startsWith("Historic"), guess } });
    await mount();
    fireEvent.click(screen.getByRole("tab", { name: /Opponent/ }));
    expect(screen.getByText("Archetype read off — untracked format")).toBeTruthy();
    expect(guess).not.toHaveBeenCalled();
  });

  it("names the archetype the cards read like with the matchup, and recomputes it only when its inputs change", async () => {
    const history = [
      { matchId: "a", startedAt: NOW - 7_200_000, endedAt: NOW - 7_000_000, eventId: "Ladder", result: "win", deckId: "d1" },
      { matchId: "b", startedAt: NOW - 5_200_000, endedAt: NOW - 5_000_000, eventId: "Ladder", result: "loss", deckId: "d1" },
      { matchId: "c", startedAt: NOW - 3_200_000, endedAt: NOW - 3_000_000, eventId: "Ladder", result: "win", deckId: "d1" },
    ];
    setup({ prefs: { overlayStartExpanded: true }, live: playing({ opponentSeen: [5, 6] }) });
    shell.answers.set("tracker_matches", history);
    shell.windowValues.set("outerSize", { width: 250, height: 300 });
    const guess = vi.fn(() => ({ archetype: "Azorius Control", confidence: 0.8 }));
    restoreSeams = connectCompanionSeams({
      guess: { lastGoodMeta: () => META, guess, archetypeSplits: () => [{ archetype: "Azorius Control", wins: 2, losses: 1 }] },
      records: trackerRecordsSeam,
    });
    const view = await mount();
    fireEvent.click(screen.getByRole("tab", { name: /Opponent · 2/ }));
    expect(view.container.querySelector(".overlay-reads")?.textContent).toBe("Reads like Azorius Control · you 2–1 (67%) on this deck");
    expect(view.container.querySelector(".overlay-bar__guess")?.textContent).toBe(" · Azorius Control 80% · 67% (2–1)");
    const calls = guess.mock.calls.length;
    await live(playing({ opponentSeen: [5, 6], library: [{ grpId: 11, remaining: 2, total: 4 }], libraryTotal: 39 }));
    expect(guess.mock.calls.length).toBe(calls);
    await live(playing({ opponentSeen: [5, 6, 7] }));
    expect(guess.mock.calls.length).toBe(calls + 1);
  });

  it("guesses again once the seen cards' meta has been looked up", async () => {
    setup({ prefs: { overlayStartExpanded: true }, live: playing({ opponentSeen: [5, 6] }) });
    shell.windowValues.set("outerSize", { width: 250, height: 300 });
    const known = new Map<number, CardMeta>();
    const guess = vi.fn(() => (known.has(5) && known.has(6) ? { archetype: "Azorius Control" } : null));
    restoreSeams = connectCompanionSeams({
      cards: {
        metaOf: (id) => known.get(id),
        resolve: async (ids) => {
          for (const id of ids) known.set(id, { name: `Card ${id}`, typeLine: "Instant", isLand: false });
        },
      },
      guess: { lastGoodMeta: () => META, guess },
    });
    const view = await mount();
    await act(async () => {});
    expect(view.container.querySelector(".overlay-bar__guess")?.textContent).toBe(" · Azorius Control");
  });

  it.each([["{not json"], [JSON.stringify({ formats: [], decks: { a: {} } })], [JSON.stringify({ formats: [{ id: "standard" }], decks: {} })], [JSON.stringify([1])]])(
    "makes no guess from the stored meta copy %s",
    async (stored) => {
      setup({ prefs: { overlayStartExpanded: true }, live: playing({ opponentSeen: [5, 6] }) });
      localStorage.setItem("kst.meta.lastGood", stored);
      shell.windowValues.set("outerSize", { width: 250, height: 300 });
      const guess = vi.fn(() => ({ archetype: "Azorius Control" }));
      restoreSeams = connectCompanionSeams({ guess: { lastGoodMeta: metaGuessSeam(createArenaMetaCache()).lastGoodMeta, guess } });
      const view = await mount();
      expect(guess).not.toHaveBeenCalled();
      expect(view.container.querySelector(".overlay-bar__guess")).toBeNull();
    },
  );

  it("renders names as text", async () => {
    setup({ live: playing({ opponentName: "<img src=x onerror=alert(1)>" }) });
    const view = await mount();
    expect(view.container.querySelector("img")).toBeNull();
    expect(view.container.textContent).toContain("<img src=x onerror=alert(1)>");
  });
});

describe("preview in a plain browser", () => {
  it("shows the demo match with its chances", async () => {
    frames = installSteppedFrames();
    const before = location.hash;
    location.hash = "#/overlay?demo&bo3";
    localStorage.setItem("kst.prefs", JSON.stringify({ overlayWindowModeChosen: true }));
    try {
      const view = render(<OverlayApp />);
      await act(async () => {});
      expect(view.container.textContent).toContain("wraith");
      // 12 of 41 cards left are the first row.
      fireEvent.click(screen.getByTitle("Expand deck tracker"));
      expect(view.container.querySelector('[data-grp="105180"] .overlay-row__chance')?.textContent).toBe("29.3%");
      expect(screen.getByRole("tab", { name: "Sideboard · 15" })).toBeTruthy();
    } finally {
      location.hash = before;
    }
  });
});

describe("quick settings", () => {
  it("patches the preferences and sends the post-match switch", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    try {
      setup({ prefs: { overlayStartExpanded: true } });
      shell.windowValues.set("outerSize", { width: 250, height: 300 });
      const view = await mount();
      fireEvent.click(screen.getByTitle("Overlay settings"));
      fireEvent.click(screen.getByLabelText("Post-match summary"));
      fireEvent.click(screen.getByText("Minimal"));
      fireEvent.change(screen.getByLabelText("Overlay panel opacity"), { target: { value: "70" } });
      await act(async () => {});
      expect(shell.calls("overlay_set_post_match")).toEqual([{ enabled: false }]);
      expect(JSON.parse(localStorage.getItem("kst.prefs")!)).toMatchObject({ overlayPostMatch: false, overlayDensity: "minimal", overlayOpacity: 0.7 });
      expect(view.container.querySelector(".overlay-shell")?.classList.contains("density-minimal")).toBe(true);
      await act(async () => vi.advanceTimersByTime(120));
      expect(shell.emits.filter((e) => e.event === "prefs:overlay")).toHaveLength(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it("offers no click-through on Linux and always tells the native side not to ignore the mouse", async () => {
    setup({ prefs: { overlayStartExpanded: true, overlayClickThrough: true } });
    shell.windowValues.set("outerSize", { width: 250, height: 300 });
    await mount();
    fireEvent.click(screen.getByTitle("Overlay settings"));
    expect(screen.queryByText("Enable click-through")).toBeNull();
    expect(shell.calls("overlay_set_click_through")).toEqual([{ ignore: false }]);
  });

  it("sends a waiting preference change before the companion window is closed", async () => {
    setup({ prefs: { overlayWindowMode: "companion", overlayStartExpanded: true } });
    shell.windowValues.set("outerSize", { width: 250, height: 300 });
    await mount();
    fireEvent.click(screen.getByTitle("Overlay settings"));
    fireEvent.click(screen.getByLabelText("Clock on the bar"));
    const emitted = shell.emits.length;
    fireEvent.click(screen.getByTitle("Close this window"));
    await act(async () => {});
    expect(shell.emits.length).toBe(emitted + 1);
    expect(shell.calls("overlay_user_close")).toHaveLength(1);
  });
});
