// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { ComponentType } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SITE_PRIMARY } from "../site/sites";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";

let shell: FakeShell | undefined;

// A fresh module graph per test, so each test gets its own store read from the storage it set up.
async function mountShell(options: { pages?: Record<string, ComponentType> } = {}) {
  vi.resetModules();
  const { default: MainApp } = await import("./MainApp");
  const { PAGE_COMPONENTS } = await import("./Content");
  const { useAppStore } = await import("../store");
  Object.assign(PAGE_COMPONENTS, options.pages ?? {});
  // The shell is tested without a feed: the refresh settles at once with nothing, as offline with no copy
  // but without the feed's own message in the strip.
  useAppStore.setState({ refreshMeta: async () => {} });
  const view = render(<MainApp />);
  await act(async () => {});
  return { view, useAppStore };
}

const title = () => screen.getByRole("heading", { level: 1 }).textContent;
const press = (key: string, init: KeyboardEventInit = {}, target: EventTarget = window) =>
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, ...init }));
  });

beforeEach(() => {
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
  vi.useRealTimers();
});

function desktopShell(): FakeShell {
  const s = installFakeShell();
  for (const cmd of ["main_window_set_fullscreen", "overlay_set_enabled", "overlay_set_window_mode"]) s.answers.set(cmd, null);
  s.answers.set("overlay_is_enabled", true);
  return s;
}

describe("main shell", () => {
  it("opens on the stored launch page", { timeout: 30_000 }, async () => {
    localStorage.setItem("kst.prefs", JSON.stringify({ defaultPage: "brewlab" }));
    await mountShell();
    expect(title()).toBe("My Stats");
    // In an ordinary browser My Stats says where tracking works.
    // The page's script loads on demand; a busy machine may take a while.
    expect(await screen.findByText("Desktop app only", {}, { timeout: 20_000 })).toBeTruthy();
    expect(document.querySelector('[data-page="stats"][aria-current="page"]')).not.toBeNull();
  });

  it("digits open the sidebar pages, except while typing or with a modifier", async () => {
    await mountShell();
    await press("3");
    expect(title()).toBe("Climb Tracker");
    const field = document.createElement("input");
    document.body.append(field);
    field.focus();
    await press("5", {}, field);
    await press("6", { ctrlKey: true });
    await press("9");
    expect(title()).toBe("Climb Tracker");
    field.remove();
    await press("8");
    expect(title()).toBe("Settings");
  });

  it("F11 flips the fullscreen preference and tells the window", async () => {
    shell = desktopShell();
    const { useAppStore } = await mountShell();
    await press("F11");
    expect(useAppStore.getState().prefs.fullscreen).toBe(true);
    expect(screen.getByText("Exit fullscreen")).toBeTruthy();
    await press("F11");
    expect(useAppStore.getState().prefs.fullscreen).toBe(false);
    expect(shell.calls("main_window_set_fullscreen")).toEqual([{ on: true }, { on: false }]);
    expect(screen.queryByText("Exit fullscreen")).toBeNull();
  });

  it("shows what's new after an update until 'Got it'", async () => {
    localStorage.setItem("kst.lastSeenVersion", "3.9.8");
    await mountShell();
    expect(screen.getByText("Updated to v3.9.9")).toBeTruthy();
    fireEvent.click(screen.getByText("Got it"));
    expect(screen.queryByText("Updated to v3.9.9")).toBeNull();
    expect(localStorage.getItem("kst.lastSeenVersion")).toBe("3.9.9");
  });

  it("shows no release notes on a first install and remembers the version", async () => {
    await mountShell();
    expect(document.querySelector('[data-banner="whats-new"]')).toBeNull();
    expect(localStorage.getItem("kst.lastSeenVersion")).toBe("3.9.9");
  });

  it("shows the empty state on a page that needs the feed, not on one that does not", async () => {
    await mountShell();
    expect(screen.getByText("No deck data available")).toBeTruthy();
    await press("2");
    expect(screen.queryByText("No deck data available")).toBeNull();
  });

  it("shows a page that throws as an error, and the next page normally", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    function Broken(): never {
      throw new Error("stats exploded");
    }
    await mountShell({ pages: { stats: Broken } });
    await press("2");
    expect(screen.getByRole("alert").textContent).toContain("stats exploded");
    await press("3");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(title()).toBe("Climb Tracker");
  });

  it("shows the store's error in the strip until dismissed", async () => {
    const { useAppStore } = await mountShell();
    act(() => useAppStore.getState().setError("Meta feed unreachable"));
    expect(screen.getByRole("alert").textContent).toContain("Meta feed unreachable");
    fireEvent.click(screen.getByText("Dismiss"));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("opens outside links in the browser instead of navigating", async () => {
    shell = desktopShell();
    shell.pluginAnswers.set("opener.open_url", null);
    await mountShell();
    const link = screen.getByText("the Marrowlight team");
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    act(() => void link.dispatchEvent(click));
    expect(click.defaultPrevented).toBe(true);
    await act(async () => {});
    expect(shell.plugins.filter((p) => p.plugin === "opener")).toEqual([{ plugin: "opener", op: "open_url", args: { url: `${SITE_PRIMARY}/` } }]);
  });

  it("removes its listeners when it unmounts", async () => {
    shell = desktopShell();
    const { view, useAppStore } = await mountShell();
    expect(shell.listenerCount()).toBeGreaterThan(0);
    view.unmount();
    expect(shell.listenerCount()).toBe(0);
    await press("3");
    expect(useAppStore.getState().page).toBe("daily");
  });

  it("switches between dark and light, and ignores the current theme", async () => {
    shell = desktopShell();
    const { useAppStore } = await mountShell();
    fireEvent.click(screen.getByRole("button", { name: "Dark mode" }));
    await act(async () => {});
    expect(shell.emits).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Light mode" }));
    await act(async () => {});
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(useAppStore.getState().prefs.theme).toBe("light");
    expect(screen.getByRole("button", { name: "Light mode" }).getAttribute("aria-pressed")).toBe("true");
    expect(shell.emits).toEqual([{ event: "prefs:overlay", payload: undefined }]);
  });

  it("offers an in-app update until the user puts this version off", async () => {
    const { useAppStore } = await mountShell();
    act(() => useAppStore.setState({ updateAvailable: { version: "4.0.0", notes: "Faster", canAutoInstall: true, installMode: "signed" } }));
    expect(document.querySelector('[data-banner="update"]')?.textContent).toContain("v4.0.0 is out (you have v3.9.9). Faster");
    expect(screen.getByText("Update & restart")).toBeTruthy();
    fireEvent.click(screen.getByTitle("Dismiss this version"));
    expect(document.querySelector('[data-banner="update"]')).toBeNull();
    expect(localStorage.getItem("kst.dismissedUpdateVersion")).toBe("4.0.0");
  });

  it("names a feed version written with its own \"v\" once", async () => {
    const { useAppStore } = await mountShell();
    act(() => useAppStore.setState({ updateAvailable: { version: "v3.10.0", canAutoInstall: false, installMode: "browser" } }));
    expect(document.querySelector('[data-banner="update"]')?.textContent).toContain("— v3.10.0 is out (you have v3.9.9).");
  });

  it("rank-up banner opens the climb and clears itself", async () => {
    const { useAppStore } = await mountShell();
    act(() => useAppStore.setState({ rankUpMoment: { from: "Gold 1", to: "Platinum 4", fromScore: 10, toScore: 11 } }));
    expect(document.querySelector('[data-banner="rankup"]')?.textContent).toContain("Gold 1 → Platinum 4. Keep the climb going.");
    fireEvent.click(screen.getByText("Open Climb"));
    expect(title()).toBe("Climb Tracker");
    expect(useAppStore.getState().rankUpMoment).toBeNull();
  });

  it("badges the sets page with the days until the next set once the sets bundle is in", async () => {
    vi.resetModules();
    const { useAppStore } = await import("../store");
    const { default: MainApp } = await import("./MainApp");
    render(<MainApp />);
    await act(async () => {});
    const badge = () => document.querySelector('[data-page="sets"] .nav-btn__badge');
    expect(badge()).toBeNull();
    const inDays = (n: number) => {
      const d = new Date();
      d.setDate(d.getDate() + n);
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
    };
    const dates = { tabletop: null, spoilerStart: null, prerelease: null };
    const confidence = { tabletop: "unknown", arena: "official", spoilerStart: "unknown", prerelease: "unknown" };
    const set = (code: string, arena: string) => ({ code, name: code, cardCount: 0, spoiledCount: 0, dates: { ...dates, arena }, datesConfidence: confidence, status: "announced" });
    act(() => useAppStore.setState({ sets: { date: inDays(0), sets: [set("late", inDays(9)), set("soon", inDays(3)), set("past", inDays(-2))] } }));
    expect(badge()?.textContent).toBe("3d");
    expect(badge()?.getAttribute("title")).toBe("Next Arena set drop in 3 days");
  });

  it("re-reads the preferences when another window announces a change", async () => {
    shell = desktopShell();
    const { useAppStore } = await mountShell();
    localStorage.setItem("kst.prefs", JSON.stringify({ overlayDensity: "cozy" }));
    act(() => shell!.fire("prefs:overlay"));
    expect(useAppStore.getState().prefs.overlayDensity).toBe("cozy");
  });
});
