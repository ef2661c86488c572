// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { textsLeftEnglish } from "../testing/languageSwitch";
import { clampLinger, leaveDelay, splitToastBody, toastTone } from "./payloads";
import { badgeSize } from "./PresenceApp";
import PresenceApp from "./PresenceApp";
import PresenceMenuApp from "./PresenceMenuApp";
import ToastApp from "./ToastApp";
import { flushPrefsEvent } from "./overlayPrefs";
import { PresenceMenuPanel } from "./usePresenceChrome";
import { overlayPrefsOf } from "./overlayPrefs";

let shell: FakeShell;
beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
});
afterEach(() => {
  cleanup();
  flushPrefsEvent();
  vi.useRealTimers();
  shell?.remove();
});

describe("alert texts", () => {
  it.each([
    ["Win vs Rival · 62% this season · Mythic 95%", "win", "Win vs Rival", ["62% this season", "Mythic 95%"]],
    ["Loss vs Rival", "loss", "Loss vs Rival", []],
    ["draw · ", "draw", "draw", []],
    [" · ", "neutral", " · ", []],
    ["Test alert — this is how alerts look over Arena.", "neutral", "Test alert — this is how alerts look over Arena.", []],
  ])("%j has tone %s", (body, tone, lead, rest) => {
    const split = splitToastBody(body);
    expect(split).toEqual({ lead, rest });
    expect(toastTone(split.lead)).toBe(tone);
  });

  it.each([
    [300, 450],
    [7000, 6550],
    [undefined, 6550],
    [Number.NaN, 6550],
    [-50, 450],
    [2 ** 40, 2 ** 31 - 1 - 450],
  ])("an alert lingering %s ms starts fading after %s ms", (linger, want) => {
    expect(leaveDelay(clampLinger(linger))).toBe(want);
  });
});

const alert = (extra: Record<string, unknown> = {}) => ({ title: "Marrowlight", body: "Win vs Rival · 62% this season", lingerMs: 7000, moving: false, ...extra });

async function toastPage(pending: unknown = null) {
  shell = installFakeShell("toast");
  shell.answers.set("toast_pending", pending);
  for (const cmd of ["toast_move_mode", "toast_save_geometry", "toast_layer_geometry", "toast_drawn"]) shell.answers.set(cmd, null);
  shell.answers.set("toast_reset_position", { x: 12, y: 40 });
  const view = render(<ToastApp />);
  await act(async () => {});
  return view;
}

describe("alert page", () => {
  it.each([
    [300, 450],
    [7000, 6550],
  ])("an alert of %s ms starts leaving at %s ms", async (lingerMs, at) => {
    const view = await toastPage(alert({ lingerMs }));
    const box = () => view.container.querySelector(".mlg-toast")!;
    expect(box().className).toBe("mlg-toast is-win");
    act(() => vi.advanceTimersByTime(at - 1));
    expect(box().classList.contains("is-leaving")).toBe(false);
    act(() => vi.advanceTimersByTime(1));
    expect(box().classList.contains("is-leaving")).toBe(true);
  });

  it("restarts the leave timer for a newer alert and draws a plain one", async () => {
    const view = await toastPage(alert());
    act(() => vi.advanceTimersByTime(6000));
    act(() => shell.fire("mlg:toast", alert({ body: "Loss vs Rival" })));
    act(() => vi.advanceTimersByTime(6000));
    const box = view.container.querySelector(".mlg-toast")!;
    expect(box.className).toBe("mlg-toast is-loss is-plain");
    act(() => vi.advanceTimersByTime(550));
    expect(box.classList.contains("is-leaving")).toBe(true);
  });

  // The native side starts an alert's time when the page says it is on screen.
  it("says an alert is drawn in the frame after it is rendered, once per alert, never for the preview", async () => {
    const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));
    const view = await toastPage(alert());
    await nextFrame();
    expect(view.container.querySelector(".mlg-toast__lead")!.textContent).toBe("Win vs Rival");
    expect(shell.calls("toast_drawn")).toHaveLength(1);
    // Two alerts before the next frame: only the one on screen is told.
    act(() => shell.fire("mlg:toast", alert({ body: "Loss vs Rival" })));
    act(() => shell.fire("mlg:toast", alert({ body: "Draw vs Rival" })));
    await nextFrame();
    expect(shell.calls("toast_drawn")).toHaveLength(2);
    act(() => shell.fire("mlg:toast", alert({ moving: true, lingerMs: 0 })));
    await nextFrame();
    await nextFrame();
    expect(shell.calls("toast_drawn")).toHaveLength(2);
  });

  it("never fades the placement preview; Reset and Done send their commands", async () => {
    const view = await toastPage(alert({ moving: true, lingerMs: 0 }));
    expect(view.container.querySelector(".mlg-toast")!.className).toBe("mlg-toast is-neutral is-moving");
    expect(screen.getByText("Match alert")).toBeTruthy();
    expect(screen.getByTitle("Drag to move").getAttribute("data-mlg-drag-region")).toBe("deep");
    act(() => vi.advanceTimersByTime(60_000));
    expect(view.container.querySelector(".is-leaving")).toBeNull();
    fireEvent.click(screen.getByText("Reset"));
    fireEvent.click(screen.getByText("Done"));
    await act(async () => {});
    expect(shell.calls("toast_reset_position")).toHaveLength(1);
    expect(shell.calls("toast_move_mode")).toEqual([{ on: false }]);
  });

  it("saves the preview's place after a grip drag", async () => {
    await toastPage(alert({ moving: true }));
    shell.windowValues.set("currentMonitor", { position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 });
    shell.windowValues.set("outerSize", { width: 300, height: 80 });
    shell.windowValues.set("outerPosition", { x: 500, y: 500 });
    fireEvent.pointerDown(screen.getByTitle("Drag to move"), { button: 0 });
    act(() => shell.fire("mlg://moved", { x: 500, y: 500 }));
    await act(async () => vi.advanceTimersByTime(140));
    await act(async () => {});
    expect(shell.calls("toast_save_geometry")).toEqual([{ geometry: { x: 500, y: 500 } }]);
  });
});

// Sizes for the badge's parts, as the layout would give them.
function stubSizes(sizes: Record<string, { width: number; height: number }>) {
  return vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const key = Object.keys(sizes).find((cls) => this.classList.contains(cls));
    const s = key ? sizes[key]! : { width: 0, height: 0 };
    return { x: 0, y: 0, left: 0, top: 0, width: s.width, height: s.height, right: s.width, bottom: s.height, toJSON: () => ({}) } as DOMRect;
  });
}

async function badge(liveAnswer: unknown = null) {
  shell = installFakeShell("presence");
  shell.answers.set("tracker_live", liveAnswer);
  for (const cmd of ["presence_set_size", "presence_open_main", "presence_layer_geometry", "presence_save_geometry", "overlay_set_enabled", "overlay_set_window_mode", "overlay_set_post_match", "toast_set_enabled", "toast_move_mode"])
    shell.answers.set(cmd, null);
  const view = render(<PresenceApp />);
  await act(async () => {});
  return view;
}

describe("presence badge", () => {
  it("computes the window size of the bar and the open menu", () => {
    expect(badgeSize({ width: 120.2, height: 30 }, undefined)).toEqual({ width: 123, height: 30 });
    expect(badgeSize({ width: 120, height: 30 }, { width: 246, height: 300.5 })).toEqual({ width: 248, height: 341 });
    expect(badgeSize({ width: 120, height: 30 }, { width: 246, height: 1 })).toEqual({ width: 122, height: 30 });
  });

  it("sends one size per change of the measured size", async () => {
    stubSizes({ "presence-bar": { width: 120, height: 30 }, "presence-menu-slot": { width: 246, height: 300 } });
    await badge();
    expect(shell.calls("presence_set_size")).toEqual([{ width: 122, height: 30 }]);
    fireEvent.pointerDown(screen.getByTitle("Overlay settings"), { button: 0, clientX: 5, clientY: 5 });
    fireEvent.click(screen.getByTitle("Overlay settings"), { clientX: 5, clientY: 5, detail: 1 });
    await act(async () => {});
    expect(shell.calls("presence_set_size")).toEqual([
      { width: 122, height: 30 },
      { width: 248, height: 340 },
    ]);
    fireEvent.mouseEnter(screen.getByTitle("Overlay settings"));
    act(() => shell.fire("tracker:live", null));
    await act(async () => {});
    expect(shell.calls("presence_set_size")).toHaveLength(2);
  });

  it("opens nothing for a press that moved 6 px, and opens the main window for a click", async () => {
    await badge();
    const mark = screen.getByTitle("Marrowlight is running — click to open it");
    fireEvent.pointerDown(mark, { button: 0, clientX: 10, clientY: 10 });
    fireEvent.pointerUp(mark, { button: 0, clientX: 16, clientY: 10 });
    fireEvent.click(mark, { clientX: 16, clientY: 10, detail: 1 });
    await act(async () => {});
    expect(shell.calls("presence_open_main")).toHaveLength(0);
    fireEvent.pointerDown(mark, { button: 0, clientX: 10, clientY: 10 });
    fireEvent.pointerUp(mark, { button: 0, clientX: 15, clientY: 10 });
    fireEvent.click(mark, { clientX: 15, clientY: 10, detail: 1 });
    await act(async () => {});
    expect(shell.calls("presence_open_main")).toHaveLength(1);
  });

  it("tells tracking from running and dims while tracking unless hovered or open", async () => {
    const view = await badge({ matchId: "m", phase: "playing" });
    const root = view.container.querySelector(".presence-root")!;
    expect(screen.getByText("tracking")).toBeTruthy();
    expect(root.classList.contains("is-dim")).toBe(true);
    fireEvent.mouseEnter(root);
    expect(root.classList.contains("is-dim")).toBe(false);
    fireEvent.mouseLeave(root);
    act(() => shell.fire("tracker:live", null));
    expect(screen.getByText("running")).toBeTruthy();
    expect(root.classList.contains("is-dim")).toBe(false);
  });

  it.each(["de", "ja"] as const)("speaks %s in the bar, tracking or running, and in every line of its menu", async (locale) => {
    const view = await badge({ matchId: "m", phase: "playing" });
    fireEvent.click(screen.getByTitle("Overlay settings"), { detail: 0 });
    expect(view.container.querySelector(".presence-menu")).not.toBeNull();
    expect(textsLeftEnglish(view.container, locale)).toEqual([]);
    act(() => shell.fire("tracker:live", null));
    expect(screen.getByText("running")).toBeTruthy();
    expect(textsLeftEnglish(view.container, locale)).toEqual([]);
  });

  it("closes the menu on Escape and on a press outside it", async () => {
    const view = await badge();
    const cog = screen.getByTitle("Overlay settings");
    fireEvent.click(cog, { detail: 0 });
    expect(view.container.querySelector(".presence-menu")).not.toBeNull();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(view.container.querySelector(".presence-menu")).toBeNull();
    fireEvent.click(cog, { detail: 0 });
    fireEvent.mouseDown(view.container.querySelector(".presence-mark")!);
    expect(view.container.querySelector(".presence-menu")).toBeNull();
  });
});

describe("presence menu", () => {
  it("each control patches the preferences and sends its command", async () => {
    shell = installFakeShell("presence-menu");
    for (const cmd of ["overlay_set_enabled", "overlay_set_window_mode", "overlay_set_post_match", "toast_set_enabled", "toast_move_mode", "presence_open_main", "presence_close_menu"])
      shell.answers.set(cmd, null);
    render(<PresenceMenuApp />);
    fireEvent.click(screen.getByLabelText("In-game overlay"));
    fireEvent.click(screen.getByLabelText("Normal window"));
    fireEvent.click(screen.getByLabelText("Post-match summary"));
    fireEvent.click(screen.getByLabelText("Show over fullscreen Arena"));
    fireEvent.change(screen.getByLabelText("Overlay opacity"), { target: { value: "60" } });
    fireEvent.click(screen.getByText("Move match alert"));
    fireEvent.click(screen.getByText("Open Marrowlight →"));
    await act(async () => {});
    expect(JSON.parse(localStorage.getItem("kst.prefs")!)).toEqual({
      overlayEnabled: false,
      overlayWindowMode: "companion",
      overlayWindowModeChosen: true,
      overlayPostMatch: false,
      notifyTopmost: false,
      overlayOpacity: 0.6,
    });
    expect(shell.invokes.map((c) => [c.cmd, c.args])).toEqual([
      ["overlay_set_enabled", { enabled: false }],
      ["overlay_set_window_mode", { companion: true }],
      ["overlay_set_post_match", { enabled: false }],
      ["toast_set_enabled", { enabled: false }],
      ["presence_close_menu", undefined],
      ["toast_move_mode", { on: true }],
      ["presence_close_menu", undefined],
      ["presence_open_main", undefined],
    ]);
    expect(screen.queryByText(/Enable click-through/)).toBeNull();
    // The change announcement went out before the window was asked to close.
    expect(shell.emits.filter((e) => e.event === "prefs:overlay")).toHaveLength(1);
  });

  it("closes on Escape, and asks the native side 100 ms after losing the focus", async () => {
    shell = installFakeShell("presence-menu");
    shell.answers.set("presence_close_menu", null);
    shell.answers.set("presence_close_menu_if_unfocused", null);
    render(<PresenceMenuApp />);
    fireEvent.keyDown(window, { key: "Escape" });
    await act(async () => {});
    expect(shell.calls("presence_close_menu")).toHaveLength(1);
    act(() => shell.fire("mlg://focus", false));
    act(() => vi.advanceTimersByTime(99));
    expect(shell.calls("presence_close_menu_if_unfocused")).toHaveLength(0);
    await act(async () => vi.advanceTimersByTime(1));
    expect(shell.calls("presence_close_menu_if_unfocused")).toHaveLength(1);
  });

  it("an inert copy is hidden, out of the tab order and does nothing", () => {
    shell = installFakeShell("presence");
    const patch = vi.fn();
    const close = vi.fn();
    const view = render(<PresenceMenuPanel prefs={overlayPrefsOf({})} patch={patch} onRequestClose={close} inert />);
    const panel = view.container.querySelector(".presence-menu")!;
    expect(panel.getAttribute("aria-hidden")).toBe("true");
    expect([...panel.querySelectorAll("input[type=radio]")].map((r) => r.getAttribute("name"))).toEqual(["mlg-ov-mode-measure", "mlg-ov-mode-measure"]);
    expect([...panel.querySelectorAll("button, input")].every((el) => el.getAttribute("tabindex") === "-1")).toBe(true);
    for (const el of panel.querySelectorAll("button, input")) fireEvent.click(el);
    expect(patch).not.toHaveBeenCalled();
    expect(close).not.toHaveBeenCalled();
    expect(shell.invokes).toHaveLength(0);
  });
});
