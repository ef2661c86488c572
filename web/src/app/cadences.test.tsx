// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { META_STALE_MS, metaNeedsRefresh, useCloudSyncCadence, useMetaCadence, useTrackerCadence } from "./cadences";
import { isTypingTarget, shellKeyAction } from "./keyboard";

let shell: FakeShell | undefined;
afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
  vi.useRealTimers();
});

describe("meta refresh test", () => {
  const now = 10_000_000;
  it.each([
    ["a refresh runs", { loading: true, hasMeta: false, lastRefresh: null }, false],
    ["no feed shown yet", { loading: false, hasMeta: false, lastRefresh: null }, true],
    ["no feed shown after a failed refresh", { loading: false, hasMeta: false, lastRefresh: now - 1000 }, true],
    ["a fresh feed", { loading: false, hasMeta: true, lastRefresh: now - 60_000 }, false],
    ["a feed older than 90 minutes", { loading: false, hasMeta: true, lastRefresh: now - 5_400_001 }, true],
  ])("%s", (_name, state, expected) => {
    expect(metaNeedsRefresh(state, now)).toBe(expected);
  });
});

describe("cadences", () => {
  it("syncs once 5 s after the last of two matches 3 s apart", () => {
    vi.useFakeTimers();
    shell = installFakeShell();
    const sync = vi.fn();
    function Probe() {
      useCloudSyncCadence(true, sync);
      return null;
    }
    render(<Probe />);
    act(() => shell!.fire("tracker:match", {}));
    act(() => void vi.advanceTimersByTime(3000));
    act(() => shell!.fire("tracker:match", {}));
    act(() => void vi.advanceTimersByTime(4999));
    expect(sync).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1));
    expect(sync).toHaveBeenCalledTimes(1);
    act(() => void vi.advanceTimersByTime(12_000));
    expect(sync).toHaveBeenCalledTimes(2);
  });

  it("retries the meta feed while none is shown, without an online event", () => {
    vi.useFakeTimers();
    const refresh = vi.fn();
    let hasMeta = false;
    function Probe() {
      useMetaCadence(refresh, () => ({ loading: false, hasMeta, lastRefresh: hasMeta ? Date.now() : null }));
      return null;
    }
    render(<Probe />);
    act(() => void vi.advanceTimersByTime(120_000));
    expect(refresh).toHaveBeenCalledTimes(1);
    hasMeta = true;
    act(() => void vi.advanceTimersByTime(600_000));
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it("retries on focus at most once a minute while no feed is shown", () => {
    vi.useFakeTimers();
    const refresh = vi.fn();
    function Probe() {
      useMetaCadence(refresh, () => ({ loading: false, hasMeta: false, lastRefresh: null }));
      return null;
    }
    render(<Probe />);
    const focus = () => act(() => void window.dispatchEvent(new Event("focus")));
    focus();
    expect(refresh).toHaveBeenCalledTimes(1);
    act(() => void vi.advanceTimersByTime(30_000));
    focus();
    expect(refresh).toHaveBeenCalledTimes(1);
    act(() => void vi.advanceTimersByTime(31_000));
    focus();
    expect(refresh).toHaveBeenCalledTimes(2);
  });

  it("refreshes on every focus once the shown feed is stale", () => {
    vi.useFakeTimers();
    const refresh = vi.fn();
    function Probe() {
      useMetaCadence(refresh, () => ({ loading: false, hasMeta: true, lastRefresh: Date.now() - META_STALE_MS - 1 }));
      return null;
    }
    render(<Probe />);
    act(() => void window.dispatchEvent(new Event("focus")));
    act(() => void vi.advanceTimersByTime(1_000));
    act(() => void window.dispatchEvent(new Event("focus")));
    expect(refresh).toHaveBeenCalledTimes(2);
  });

  it("refreshes the tracker on focus, on 'main:shown' and every 12 s, and stops on unmount", () => {
    vi.useFakeTimers();
    shell = installFakeShell();
    const refresh = vi.fn();
    const shown = vi.fn();
    function Probe() {
      useTrackerCadence(refresh, shown);
      return null;
    }
    const view = render(<Probe />);
    act(() => shell!.fire("mlg://focus", true));
    act(() => shell!.fire("main:shown"));
    act(() => void vi.advanceTimersByTime(12_000));
    expect(refresh).toHaveBeenCalledTimes(3);
    expect(shown).toHaveBeenCalledTimes(1);
    view.unmount();
    act(() => void vi.advanceTimersByTime(60_000));
    expect(refresh).toHaveBeenCalledTimes(3);
    expect(shell.listenerCount()).toBe(0);
  });
});

describe("keyboard", () => {
  function element(html: string): Element {
    const host = document.createElement("div");
    host.innerHTML = html;
    return host.firstElementChild!;
  }
  const plain = { altKey: false, ctrlKey: false, metaKey: false };

  it.each([
    ['<input type="text">', true],
    ["<input>", true],
    ['<input type="search">', true],
    ['<input type="checkbox">', false],
    ["<textarea></textarea>", true],
    ["<select></select>", true],
    ['<div contenteditable="true"></div>', true],
    ["<button></button>", false],
  ])("%s is a typing target: %s", (html, typing) => {
    expect(isTypingTarget(element(html))).toBe(typing);
  });

  it.each([
    [{ key: "1", ...plain }, { action: "page", page: "daily" }],
    [{ key: "7", ...plain }, { action: "page", page: "meta" }],
    [{ key: "0", ...plain }, null],
    [{ key: "2", ...plain, altKey: true }, null],
    [{ key: "2", ...plain, metaKey: true }, null],
    [{ key: "F11", ...plain }, { action: "fullscreen" }],
    [{ key: "k", ...plain, ctrlKey: true }, { action: "palette" }],
  ])("%j", (event, expected) => {
    expect(shellKeyAction(event, document.body)).toEqual(expected);
  });
});
