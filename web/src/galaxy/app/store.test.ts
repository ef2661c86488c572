import { describe, expect, it, vi } from "vitest";
import { GalaxyStore } from "./store";

describe("GalaxyStore", () => {
  it("tells a key's listeners at once and onAny once per microtask with every key changed", async () => {
    const store = new GalaxyStore();
    const layout = vi.fn();
    const any = vi.fn();
    store.on("layout", layout);
    store.onAny(any);
    store.set("layout", "sets");
    store.set("layout", "sets");
    store.set("selected", 4);
    store.patchFilter({ hideTokens: false });
    expect(layout).toHaveBeenCalledTimes(1);
    expect(layout).toHaveBeenCalledWith("sets", "galaxy");
    expect(any).not.toHaveBeenCalled();
    await Promise.resolve();
    expect(any).toHaveBeenCalledTimes(1);
    expect([...any.mock.calls[0][0]].sort()).toEqual(["filter", "layout", "selected"]);
    store.set("hovered", 2);
    await Promise.resolve();
    expect(any).toHaveBeenCalledTimes(2);
  });

  it("touches in-place changes, patches insets only when a side moved, and unsubscribes", () => {
    const store = new GalaxyStore();
    const insets = vi.fn();
    const visual = vi.fn();
    const stop = store.on("insets", insets);
    store.on("visual", visual);
    store.patchInsets({ left: 0 });
    store.patchInsets({ left: 300 });
    store.patchInsets({ left: 300 });
    expect(insets).toHaveBeenCalledTimes(1);
    stop();
    store.patchInsets({ right: 10 });
    expect(insets).toHaveBeenCalledTimes(1);
    expect(store.state.insets).toEqual({ left: 300, right: 10, top: 0, bottom: 0 });
    store.patchVisual({ bloom: 2 });
    expect(visual).toHaveBeenCalledWith(store.state.visual, store.state.visual);
    expect(store.state.visual.bloom).toBe(2);
  });

  it("keeps telling the other listeners when one throws", () => {
    const store = new GalaxyStore();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const after = vi.fn();
    store.on("ready", () => {
      throw new Error("listener");
    });
    store.on("ready", after);
    store.set("ready", true);
    expect(after).toHaveBeenCalledWith(true, false);
    expect(error).toHaveBeenCalled();
  });
});
