// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setLocale } from "../../i18n/current";
import { translateIn as phrase } from "../../i18n/lookup";
import { useAppStore } from "../../store";
import { aMatch } from "../../testing/matches";
import { resetPageStore } from "../../testing/pageStore";
import GlimmerfenPage, { GlimmerfenServicesContext, type GlimmerfenServices } from "./GlimmerfenPage";
import { BOOT_TIMEOUT_MS, frameMessage, setGalaxyQuery } from "./galaxyFrame";

let opened: string[];
let resolved: number[][];
let names: Map<number, string>;

const services: GlimmerfenServices = {
  resolveNames: async (ids) => {
    resolved.push([...ids]);
    return names;
  },
  openExternal: async (url) => void opened.push(url),
};

function show() {
  return render(
    <div className="app-shell">
      <GlimmerfenServicesContext.Provider value={services}>
        <GlimmerfenPage />
      </GlimmerfenServicesContext.Provider>
    </div>,
  );
}

const frame = () => document.querySelector("iframe.glimmerfen-frame") as HTMLIFrameElement;

// A message as the frame (or another window) sends it to the main window.
function fromFrame(data: unknown, { source = frame().contentWindow, origin = window.location.origin } = {}) {
  act(() => {
    window.dispatchEvent(new MessageEvent("message", { data, source: source as Window, origin }));
  });
}

// What the page posted into the frame.
function postedToFrame() {
  const target = frame().contentWindow!;
  return vi.spyOn(target, "postMessage");
}

beforeEach(() => {
  vi.useFakeTimers();
  opened = [];
  resolved = [];
  names = new Map([
    [101, "Lightning Bolt"],
    [102, "Fire // Ice"],
    [103, " "],
  ]);
  resetPageStore(null, { page: "glimmerfen", glimmerfenQuery: "", trackerMatches: [] });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  setLocale("en");
});

describe("the galaxy page", () => {
  it("frames the galaxy's page with the store's query", () => {
    useAppStore.setState({ glimmerfenQuery: setGalaxyQuery("m 10") });
    show();
    expect(frame().getAttribute("src")).toBe("/glimmerfen/index.html?shell=play&set=m%2010&layout=sets");
    act(() => useAppStore.setState({ glimmerfenQuery: "" }));
    expect(frame().getAttribute("src")).toBe("/glimmerfen/index.html");
  });

  it("is ready when the frame says so, even after 44 s, and fails after 45 s of silence", async () => {
    show();
    const page = document.querySelector(".glimmerfen-page")!;
    expect(page.getAttribute("data-state")).toBe("booting");
    await act(async () => vi.advanceTimersByTime(44_000));
    fromFrame({ source: "glimmerfen", type: "ready", cards: 118276 });
    await act(async () => vi.advanceTimersByTime(5_000));
    expect(page.getAttribute("data-state")).toBe("ready");
    cleanup();
    show();
    await act(async () => vi.advanceTimersByTime(BOOT_TIMEOUT_MS - 1));
    expect(document.querySelector(".glimmerfen-page")!.getAttribute("data-state")).toBe("booting");
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByRole("alert").textContent).toContain("Glimmerfen could not start");
    expect(screen.getByRole("alert").textContent).toContain("The galaxy was not included in this build.");
  });

  it("shows the galaxy's error, and Retry makes a new frame with a new 45 s", async () => {
    show();
    const first = frame();
    fromFrame({ source: "glimmerfen", type: "error", message: "universe-meta.json missing. This build has no star catalogue" });
    expect(screen.getByRole("alert").textContent).toContain("universe-meta.json missing.");
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(frame()).not.toBe(first);
    expect(screen.queryByRole("alert")).toBeNull();
    await act(async () => vi.advanceTimersByTime(BOOT_TIMEOUT_MS - 1));
    expect(screen.queryByRole("alert")).toBeNull();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByRole("alert")).toBeTruthy();
  });

  it.each(["en", "de", "ja"] as const)("tells a player in %s that the build has no star catalogue, with nothing behind it", (language) => {
    setLocale(language);
    show();
    fromFrame({ source: "glimmerfen", type: "error", message: "This build has no star catalogue", reason: "no-catalogue" });
    const page = document.querySelector(".glimmerfen-page")!;
    expect(page.getAttribute("data-state")).toBe("failed");
    const alert = screen.getByRole("alert");
    expect(alert.querySelector("h2")!.textContent).toBe(phrase(language, "glimmerfen.noCatalogueTitle"));
    expect(alert.querySelector("p")!.textContent).toBe(phrase(language, "glimmerfen.noCatalogue"));
    // The README section it points to keeps its English name in every language.
    expect(alert.textContent).toContain("The card galaxy");
    expect(alert.textContent).not.toMatch(/universe|\.json|\.bin|MLG_|-D|tools\/|from-bulk/);
    // Retry cannot bring a catalogue the build lacks.
    expect(screen.queryByRole("button", { name: phrase(language, "glimmerfen.retry") })).toBeNull();
  });

  it.each<[string, unknown, { source?: unknown; origin?: string }]>([
    ["another window", { source: "glimmerfen", type: "ready", cards: 1 }, { source: window }],
    ["another origin", { source: "glimmerfen", type: "ready", cards: 1 }, { origin: "https://evil.test" }],
    ["another source tag", { source: "other", type: "ready" }, {}],
    ["a type that is not text", { source: "glimmerfen", type: 1 }, {}],
    ["not an object", "ready", {}],
  ])("ignores a message from %s", (_, data, from) => {
    show();
    fromFrame(data, from as never);
    expect(document.querySelector(".glimmerfen-page")!.getAttribute("data-state")).toBe("booting");
  });

  it("opens only absolute http(s) addresses outside", async () => {
    show();
    for (const url of ["https://scryfall.com/card/x", "javascript:alert(1)", "file:///etc/passwd", "/glimmerfen/", "http://example.com/a b"]) {
      fromFrame({ source: "glimmerfen", type: "open-external", url });
    }
    await act(async () => {});
    expect(opened).toEqual(["https://scryfall.com/card/x", "http://example.com/a%20b"]);
  });

  it("lights the player's cards once ready, to the app's own origin, and again when the history changes", async () => {
    useAppStore.setState({ trackerMatches: [aMatch({ deckMain: [101, 103], deckSide: [102] }), aMatch({ deckMain: [101, 999] })] });
    show();
    const post = postedToFrame();
    await act(async () => {});
    expect(resolved).toEqual([]);
    fromFrame({ source: "glimmerfen", type: "ready", cards: 14 });
    await act(async () => {});
    expect(resolved).toEqual([[101, 102, 103, 999]]);
    expect(post).toHaveBeenCalledWith({ source: "glimmerfen", type: "highlight", names: ["Lightning Bolt", "Fire // Ice"] }, window.location.origin);
    names.set(104, "Opt");
    await act(async () => useAppStore.setState({ trackerMatches: [aMatch({ deckMain: [104] })] }));
    expect(post).toHaveBeenLastCalledWith({ source: "glimmerfen", type: "highlight", names: ["Opt"] }, window.location.origin);
  });

  it("leaves the highlight to a query that names cards, and posts nothing without a history", async () => {
    useAppStore.setState({ glimmerfenQuery: "shell=play&cards=Opt", trackerMatches: [aMatch({ deckMain: [101] })] });
    show();
    fromFrame({ source: "glimmerfen", type: "ready", cards: 14 });
    await act(async () => {});
    expect(resolved).toEqual([]);
    cleanup();
    useAppStore.setState({ glimmerfenQuery: "", trackerMatches: [aMatch({ deckMain: [] })] });
    show();
    fromFrame({ source: "glimmerfen", type: "ready", cards: 14 });
    await act(async () => {});
    expect(resolved).toEqual([]);
  });

  it("posts only the newest run's names", async () => {
    let release: (names: Map<number, string>) => void = () => {};
    const slow: GlimmerfenServices = { ...services, resolveNames: () => new Promise((r) => (release = r)) };
    useAppStore.setState({ trackerMatches: [aMatch({ deckMain: [101] })] });
    render(
      <div className="app-shell">
        <GlimmerfenServicesContext.Provider value={slow}>
          <GlimmerfenPage />
        </GlimmerfenServicesContext.Provider>
      </div>,
    );
    const post = postedToFrame();
    fromFrame({ source: "glimmerfen", type: "ready", cards: 14 });
    const older = release;
    await act(async () => useAppStore.setState({ trackerMatches: [aMatch({ deckMain: [104] })] }));
    await act(async () => older(new Map([[101, "Lightning Bolt"]])));
    expect(post).not.toHaveBeenCalled();
    await act(async () => release(new Map([[104, "Opt"]])));
    expect(post).toHaveBeenCalledTimes(1);
    expect(post.mock.calls[0][0]).toMatchObject({ names: ["Opt"] });
  });

  it("fills the window while immersive and leaves on Escape, on the page or inside the frame", () => {
    show();
    const shell = document.querySelector(".app-shell")!;
    const expand = screen.getByRole("button", { name: "Expand" });
    expect(expand.getAttribute("title")).toBe("Fill the window with the galaxy");
    fireEvent.click(expand);
    expect(shell.classList.contains("app-shell--immersive")).toBe(true);
    expect(screen.getByRole("button", { name: "Collapse" }).getAttribute("title")).toBe("Back to the app — or press Escape");
    const later = vi.fn();
    document.addEventListener("keydown", later);
    act(() => void document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(shell.classList.contains("app-shell--immersive")).toBe(false);
    expect(later).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Expand" }));
    const inner = frame().contentWindow!;
    act(() => void inner.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(shell.classList.contains("app-shell--immersive")).toBe(false);
    act(() => void inner.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(shell.classList.contains("app-shell--immersive")).toBe(false);
  });
});

describe("frameMessage", () => {
  it("takes ready, error and open-external, each with its fields checked", () => {
    const source = {} as Window;
    const at = (data: unknown) => frameMessage({ source, origin: "mlg-app://localhost", data }, source, "mlg-app://localhost");
    expect(at({ source: "glimmerfen", type: "ready", cards: 5 })).toEqual({ type: "ready", cards: 5 });
    expect(at({ source: "glimmerfen", type: "error" })).toEqual({ type: "error", message: "", noCatalogue: false });
    expect(at({ source: "glimmerfen", type: "error", message: "m", reason: "no-catalogue" })).toEqual({ type: "error", message: "m", noCatalogue: true });
    expect(at({ source: "glimmerfen", type: "error", message: "m", reason: "other" })).toEqual({ type: "error", message: "m", noCatalogue: false });
    expect(at({ source: "glimmerfen", type: "open-external", url: 5 })).toBeNull();
    expect(at({ source: "glimmerfen", type: "highlight" })).toBeNull();
    expect(at(null)).toBeNull();
    expect(at([1])).toBeNull();
    expect(frameMessage({ source, origin: "null", data: { source: "glimmerfen", type: "ready" } }, source, "mlg-app://localhost")).toBeNull();
  });
});
