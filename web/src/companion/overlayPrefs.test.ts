// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { presenceCloseMenu } from "../bridge/companionWindows";
import { closingCommand, flushPrefsEvent, overlayPrefsOf, readOverlayPrefs, writeOverlayPrefs } from "./overlayPrefs";

let shell: FakeShell | undefined;
beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
});
afterEach(() => {
  flushPrefsEvent();
  vi.useRealTimers();
  shell?.remove();
  shell = undefined;
});

describe("reading the overlay preferences", () => {
  it.each([
    ["0.5", 0.55],
    ["abc", 0.92],
    [0.934, 0.93],
    [2, 1],
    [null, 0.55],
    [undefined, 0.92],
  ])("a stored opacity of %j reads as %s", (stored, want) => {
    expect(overlayPrefsOf({ overlayOpacity: stored }).opacity).toBe(want);
  });

  it.each(["{not json", "[1,2]", '"text"', "null", "42"])("a stored record %s gives every default", (text) => {
    localStorage.setItem("kst.prefs", text);
    expect(readOverlayPrefs()).toEqual(overlayPrefsOf(undefined));
  });

  it("reads booleans by their default", () => {
    const p = overlayPrefsOf({ overlayStartExpanded: "true", overlayBarClock: 0, overlayPostMatch: false, overlayWindowModeChosen: 1 });
    expect([p.startExpanded, p.barClock, p.postMatch, p.windowModeChosen]).toEqual([false, true, false, false]);
  });
});

describe("writing the overlay preferences", () => {
  it("merges a patch into the stored record, and into an empty one when it is unreadable", () => {
    localStorage.setItem("kst.prefs", JSON.stringify({ theme: "light", overlayDensity: "cozy" }));
    writeOverlayPrefs({ overlayDensity: "minimal" });
    expect(JSON.parse(localStorage.getItem("kst.prefs")!)).toEqual({ theme: "light", overlayDensity: "minimal" });
    localStorage.setItem("kst.prefs", "{broken");
    writeOverlayPrefs({ overlayIdleDim: false });
    expect(JSON.parse(localStorage.getItem("kst.prefs")!)).toEqual({ overlayIdleDim: false });
  });

  it("survives a storage that refuses writes", () => {
    const set = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    expect(() => writeOverlayPrefs({ overlayIdleDim: false })).not.toThrow();
    set.mockRestore();
  });

  it("announces a burst of writes once, 120 ms after the last", async () => {
    shell = installFakeShell("overlay");
    writeOverlayPrefs({ overlayOpacity: 0.6 });
    vi.advanceTimersByTime(100);
    writeOverlayPrefs({ overlayOpacity: 0.7 });
    vi.advanceTimersByTime(119);
    expect(shell.emits).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(shell.emits).toEqual([{ event: "prefs:overlay", payload: undefined }]);
  });

  it("sends a waiting announcement before a page asks to close its window", async () => {
    shell = installFakeShell("presence-menu");
    const order: string[] = [];
    shell.bridge.emit = async (event) => void order.push(`emit ${event}`);
    const invoke = shell.bridge.invoke;
    shell.bridge.invoke = (async (cmd: string, args?: Record<string, unknown>) => {
      order.push(`invoke ${cmd}`);
      return invoke(cmd, args);
    }) as typeof invoke;
    shell.answers.set("presence_close_menu", null);
    writeOverlayPrefs({ overlayPostMatch: false });
    await closingCommand(presenceCloseMenu);
    expect(order).toEqual(["emit prefs:overlay", "invoke presence_close_menu"]);
    vi.advanceTimersByTime(500);
    expect(order).toHaveLength(2);
  });

  it("writes without announcing outside the desktop shell", () => {
    writeOverlayPrefs({ overlayBarClock: false });
    expect(readOverlayPrefs().barClock).toBe(false);
    vi.advanceTimersByTime(500);
  });
});
