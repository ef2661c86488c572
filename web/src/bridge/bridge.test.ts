// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { emitPrefsOverlay, overlaySetWindowMode, showTestAlert, toastShow } from "./commands";
import { listenNative, onDeepLink, onWindowFocus } from "./events";
import { mainWindowHideToTray, mainWindowSetFullscreen } from "./mainWindow";
import { inDesktopShell } from "./native";
import { openExternal } from "./openExternal";
import { KeyValueStore } from "./plugins";

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.remove();
  shell = undefined;
});
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("outside the desktop shell", () => {
  it("sends nothing and answers that no alert can show", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    expect(inDesktopShell()).toBe(false);
    expect(showTestAlert()).toBe(false);
    await expect(overlaySetWindowMode(true)).resolves.toBeUndefined();
    await expect(emitPrefsOverlay()).resolves.toBeUndefined();
    await expect(mainWindowSetFullscreen(true)).resolves.toBeUndefined();
    expect(listenNative("tracker:live", () => {})).toBeTypeOf("function");
    await openExternal("https://marrowlight.app/status.html");
    expect(open).toHaveBeenCalledWith("https://marrowlight.app/status.html", "_blank", "noopener,noreferrer");
  });
});

describe("command wrappers", () => {
  it("send their arguments and swallow failures", async () => {
    shell = installFakeShell();
    shell.answers.set("toast_show", new Error("toast window missing"));
    await expect(toastShow("Marrowlight", "Win vs Rival")).resolves.toBeUndefined();
    expect(showTestAlert()).toBe(true);
    await settle();
    expect(shell.calls("toast_show")).toEqual([
      { title: "Marrowlight", body: "Win vs Rival" },
      { title: "Marrowlight", body: "Test alert — this is how alerts look over Arena." },
    ]);
  });

  it("a throwing listener never reaches the bridge, and odd focus payloads are ignored", () => {
    shell = installFakeShell();
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const focused = vi.fn();
    listenNative("tracker:live", () => {
      throw new Error("bad render");
    });
    const off = onWindowFocus(focused);
    const links: string[] = [];
    onDeepLink((url) => links.push(url));
    expect(() => shell!.fire("tracker:live", {})).not.toThrow();
    for (const payload of [true, false, "true", 1, null, { focused: true }]) shell.fire("mlg://focus", payload);
    shell.fire("deep-link", ["mlg://auth#x", 5, ""]);
    shell.fire("deep-link", "mlg://open");
    expect(focused).toHaveBeenCalledTimes(1);
    expect(links).toEqual(["mlg://auth#x", "mlg://open"]);
    expect(errors).toHaveBeenCalled();
    off();
    expect(shell.listenerCount("mlg://focus")).toBe(0);
  });
});

describe("openExternal", () => {
  it.each(["", "   ", "/privacy.html", "privacy.html", "file:///etc/passwd", "javascript:alert(1)", "JavaScript:alert(1)", "data:text/html,hi", "mlg-app://localhost/index.html", "http://"])(
    "opens nothing for %j",
    async (url) => {
      shell = installFakeShell();
      shell.pluginAnswers.set("opener.open_url", null);
      const open = vi.spyOn(window, "open").mockReturnValue(null);
      await openExternal(url);
      expect(shell.plugins).toEqual([]);
      expect(open).not.toHaveBeenCalled();
    },
  );

  it.each(["https://marrowlight.app/feedback.html?from=app&v=3.9.9", "mailto:help@marrowlight.app", "http://example.com/"])("hands %s to the opener", async (url) => {
    shell = installFakeShell();
    shell.pluginAnswers.set("opener.open_url", null);
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await openExternal(url);
    expect(shell.plugins).toEqual([{ plugin: "opener", op: "open_url", args: { url } }]);
    expect(open).not.toHaveBeenCalled();
  });

  it("falls back to a new browsing context without opener when the opener refuses", async () => {
    shell = installFakeShell();
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await openExternal("https://marrowlight.app/");
    expect(open).toHaveBeenCalledWith("https://marrowlight.app/", "_blank", "noopener,noreferrer");
  });
});

describe("main-window helpers", () => {
  it("fall back to the window's own fullscreen switch", async () => {
    shell = installFakeShell();
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    await mainWindowSetFullscreen(true);
    expect(shell.windowOps).toEqual(["setFullscreen(true)"]);
    expect(errors.mock.calls[0]![0]).toBe("[windowMode] main_window_set_fullscreen failed");
  });

  it.each<[string, string[], string[], string[]]>([
    ["leaves fullscreen and hides", [], ["isFullscreen", "setFullscreen(false)", "hide"], ["[windowMode] main_window_hide_to_tray failed"]],
    ["closes when hiding fails", ["hide"], ["isFullscreen", "setFullscreen(false)", "hide", "close"], ["[windowMode] main_window_hide_to_tray failed", "[windowMode] hide fallback failed"]],
    [
      "logs when closing fails too",
      ["hide", "close", "setFullscreen(false)"],
      ["isFullscreen", "setFullscreen(false)", "hide", "close"],
      ["[windowMode] main_window_hide_to_tray failed", "[windowMode] hide fallback failed", "[windowMode] close fallback failed"],
    ],
  ])("hide to tray %s", async (_name, failing, ops, logs) => {
    shell = installFakeShell();
    for (const op of failing) shell.windowFailures.add(op);
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(mainWindowHideToTray()).resolves.toBeUndefined();
    expect(shell.windowOps).toEqual(ops);
    expect(errors.mock.calls.map((c) => c[0])).toEqual(logs);
  });

  it("uses the program's command when it works", async () => {
    shell = installFakeShell();
    shell.answers.set("main_window_hide_to_tray", null);
    await mainWindowHideToTray();
    expect(shell.windowOps).toEqual([]);
  });
});

describe("key-value store", () => {
  it("names its store in every call and reads a missing key as undefined", async () => {
    shell = installFakeShell();
    const values = new Map<string, unknown>([["session", { token: "t" }]]);
    shell.pluginAnswers.set("store.get", (args: Record<string, unknown>) => ({ exists: values.has(String(args.key)), value: values.get(String(args.key)) ?? null }));
    shell.pluginAnswers.set("store.set", null);
    const store = new KeyValueStore("auth.json");
    expect(await store.get("session")).toEqual({ token: "t" });
    expect(await store.get("other")).toBeUndefined();
    await store.set("k", [1]);
    expect(shell.plugins.map((p) => p.args)).toEqual([
      { name: "auth.json", key: "session" },
      { name: "auth.json", key: "other" },
      { name: "auth.json", key: "k", value: [1] },
    ]);
  });
});
