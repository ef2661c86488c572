// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { aMatch, aStatus } from "../testing/matches";

let shell: FakeShell | undefined;
beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
  vi.useRealTimers();
});

// The test imports the whole shell afresh, which takes a few seconds on a busy machine.
describe("the main window's tracker cadence", { timeout: 30_000 }, () => {
  it("starts the tracker once at mount, re-reads every 12 s while visible and on focus, and stops at unmount", async () => {
    vi.useFakeTimers();
    shell = installFakeShell();
    for (const cmd of ["main_window_set_fullscreen", "overlay_set_enabled", "overlay_set_window_mode", "notify_set_match_end", "toast_set_enabled", "overlay_set_post_match", "presence_set_enabled"]) {
      shell.answers.set(cmd, null);
    }
    shell.answers.set("tracker_status", aStatus({ matchesRecorded: 1 }));
    shell.answers.set("tracker_matches", [aMatch()]);
    vi.resetModules();
    const { default: MainApp } = await import("../app/MainApp");
    const view = render(<MainApp />);
    await act(async () => {});
    const reads = () => shell!.calls("tracker_matches").length;
    expect(reads()).toBe(1);
    expect(shell.listenerCount("tracker:match")).toBeGreaterThanOrEqual(1);
    await act(async () => void vi.advanceTimersByTime(12_000));
    expect(reads()).toBe(2);
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    await act(async () => void vi.advanceTimersByTime(12_000));
    expect(reads()).toBe(2);
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "visible" });
    await act(async () => void document.dispatchEvent(new Event("visibilitychange")));
    expect(reads()).toBe(3);
    await act(async () => void shell!.fire("mlg://focus", true));
    expect(reads()).toBe(4);
    view.unmount();
    await act(async () => void vi.advanceTimersByTime(60_000));
    shell.fire("main:shown");
    expect(reads()).toBe(4);
    expect(shell.listenerCount()).toBe(0);
  });
});
