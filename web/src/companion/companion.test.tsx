// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installSteppedFrames } from "../testing/steppedFrames";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import OverlayApp from "./OverlayApp";
import PresenceApp from "./PresenceApp";
import PresenceMenuApp from "./PresenceMenuApp";
import ToastApp from "./ToastApp";
import { overlayPrefsOf } from "./overlayPrefs";
import { t } from "../i18n";

let shell: FakeShell | undefined;
beforeEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
});
afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
});

const alert = { title: "Marrowlight", body: "Win vs Rival · 62% this season", lingerMs: 7000, moving: false };

describe("alert page", () => {
  it("subscribes before asking for the pending alert, and shows it", async () => {
    shell = installFakeShell("toast");
    let subscribedFirst = false;
    shell.answers.set("toast_pending", () => {
      subscribedFirst = shell!.listenerCount("mlg:toast") === 1;
      return alert;
    });
    render(<ToastApp />);
    await act(async () => {});
    expect(subscribedFirst).toBe(true);
    expect(screen.getByText("Marrowlight")).toBeTruthy();
    expect(screen.getByText("Win vs Rival")).toBeTruthy();
    expect(screen.getByText("62% this season")).toBeTruthy();
  });

  it("keeps an alert that arrived while the pending one was asked for", async () => {
    shell = installFakeShell("toast");
    let answer: (value: unknown) => void = () => {};
    shell.answers.set("toast_pending", () => new Promise((resolve) => (answer = resolve)));
    render(<ToastApp />);
    await act(async () => {});
    act(() => shell!.fire("mlg:toast", { ...alert, body: "Loss vs Rival" }));
    await act(async () => answer({ ...alert, body: "older alert" }));
    expect(screen.getByText("Loss vs Rival")).toBeTruthy();
    expect(screen.queryByText("older alert")).toBeNull();
  });

  it.each([null, "text", { title: 1, body: "x" }, [alert]])("stays empty for the payload %j", async (payload) => {
    shell = installFakeShell("toast");
    shell.answers.set("toast_pending", null);
    const view = render(<ToastApp />);
    await act(async () => {});
    act(() => shell!.fire("mlg:toast", payload));
    expect(view.container.innerHTML).toBe("");
  });

  it("drops direction controls from alert texts", async () => {
    shell = installFakeShell("toast");
    shell.answers.set("toast_pending", { ...alert, title: "\u202eMarrowlight", body: "Win vs \u2067Rival\u2069" });
    render(<ToastApp />);
    await act(async () => {});
    expect(screen.getByText("Marrowlight")).toBeTruthy();
    expect(screen.getByText("Win vs Rival")).toBeTruthy();
  });

  it("shows alert text as text, never as markup", async () => {
    shell = installFakeShell("toast");
    shell.answers.set("toast_pending", { ...alert, body: "<img src=x onerror=alert(1)>" });
    const view = render(<ToastApp />);
    await act(async () => {});
    expect(view.container.querySelector("img")).toBeNull();
    expect(screen.getByText("<img src=x onerror=alert(1)>")).toBeTruthy();
  });
});

describe("alert page size", () => {
  // The window is asked for the card's whole height before the alert's time begins to run; the
  // preview keeps the alert's own size and asks for nothing.
  it.each([
    ["an alert", alert, ["toast_fit", "toast_drawn"]],
    ["the placement preview", { ...alert, moving: true }, []],
  ])("%s asks %j once drawn", async (_case, payload, asked) => {
    const frames = installSteppedFrames();
    shell = installFakeShell("toast");
    shell.answers.set("toast_pending", payload);
    shell.answers.set("toast_fit", null);
    shell.answers.set("toast_drawn", null);
    render(<ToastApp />);
    await act(async () => {});
    act(() => frames.step());
    await act(async () => {});
    const sizing = shell.invokes.map((c) => c.cmd).filter((c) => c === "toast_fit" || c === "toast_drawn");
    expect(sizing).toEqual(asked);
    if (asked.length > 0) expect(typeof shell.calls("toast_fit")[0]?.height).toBe("number");
    vi.unstubAllGlobals();
  });
});

describe("companion frame", () => {
  it("marks the document while mounted and follows another window's appearance", async () => {
    shell = installFakeShell("presence-menu");
    shell.answers.set("presence_close_menu", null);
    const view = render(<PresenceMenuApp />);
    expect(document.documentElement.classList.contains("overlay-root")).toBe(true);
    expect(document.body.classList.contains("overlay-body")).toBe(true);
    localStorage.setItem("kst.prefs", JSON.stringify({ theme: "light" }));
    act(() => void window.dispatchEvent(new StorageEvent("storage", { key: "kst.prefs" })));
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    localStorage.setItem("kst.prefs", JSON.stringify({ theme: "dark", skin: "ugin" }));
    act(() => shell!.fire("prefs:overlay"));
    expect(document.documentElement.getAttribute("data-theme")).toBeNull();
    expect(document.documentElement.getAttribute("data-skin")).toBe("ugin");
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    await act(async () => {});
    expect(shell.calls("presence_close_menu")).toHaveLength(1);
    view.unmount();
    expect(document.documentElement.classList.contains("overlay-root")).toBe(false);
    expect(document.body.classList.contains("overlay-body")).toBe(false);
    expect(shell.listenerCount()).toBe(0);
  });

  it.each([
    ["a compositor", async () => true, false],
    ["no compositor", async () => false, true],
    ["a shell that cannot tell", undefined, false],
    ["a failing answer", async () => Promise.reject(new Error("x")), false],
  ])("with %s the page is drawn opaque: %s", async (_name, composited, opaque) => {
    shell = installFakeShell("presence-menu");
    if (composited) (shell.bridge.window as unknown as { composited: unknown }).composited = composited;
    render(<PresenceMenuApp />);
    await act(async () => {});
    expect(document.documentElement.classList.contains("overlay-opaque")).toBe(opaque);
  });

  it("follows the compositor as it comes and goes", async () => {
    const fake = installFakeShell("presence-menu");
    shell = fake;
    render(<PresenceMenuApp />);
    await act(async () => {});
    const opaque = () => document.documentElement.classList.contains("overlay-opaque");
    expect(opaque()).toBe(false);
    act(() => fake.fire("mlg://composited", false));
    expect(opaque()).toBe(true);
    act(() => fake.fire("mlg://composited", "yes"));
    expect(opaque()).toBe(true);
    act(() => fake.fire("mlg://composited", true));
    expect(opaque()).toBe(false);
  });

  it("sends a waiting preference change when the page is hidden for good", () => {
    shell = installFakeShell("presence-menu");
    render(<PresenceMenuApp />);
    fireEvent.click(screen.getByLabelText("Post-match summary"));
    expect(shell.emits).toHaveLength(0);
    act(() => void window.dispatchEvent(new Event("pagehide")));
    expect(shell.emits.map((e) => e.event)).toEqual(["prefs:overlay"]);
  });

  it("reads the preferences again on a storage event without a key", () => {
    shell = installFakeShell("presence-menu");
    render(<PresenceMenuApp />);
    expect((screen.getByLabelText("Post-match summary") as HTMLInputElement).checked).toBe(true);
    localStorage.setItem("kst.prefs", JSON.stringify({ overlayPostMatch: false }));
    act(() => void window.dispatchEvent(new StorageEvent("storage", { key: null })));
    expect((screen.getByLabelText("Post-match summary") as HTMLInputElement).checked).toBe(false);
  });

  it("reads the companion preferences by the shared rules", () => {
    expect(overlayPrefsOf({ overlayOpacity: "0.5", overlayDensity: "huge", overlayWindowMode: "companion", notifyTopmost: 0 })).toMatchObject({
      opacity: 0.55,
      density: "compact",
      windowMode: "companion",
      notifyTopmost: true,
    });
  });
});

describe("overlay page", () => {
  it("shows the opponent and phase, and empties on a cleared live match", async () => {
    shell = installFakeShell("overlay");
    shell.answers.set("tracker_live", { matchId: "m1", phase: "playing", opponentName: "Rival#123" });
    const frames = installSteppedFrames();
    const view = render(<OverlayApp />);
    await act(async () => {});
    act(() => frames.step());
    expect(view.container.textContent).toContain("Rival#123");
    expect(view.container.textContent).toContain(t("overlay.chooserTitle"));
    act(() => shell!.fire("tracker:live", null));
    act(() => frames.step());
    expect(view.container.innerHTML).toBe("");
    act(() => shell!.fire("tracker:live", { phase: "idle" }));
    act(() => frames.step());
    expect(view.container.innerHTML).toBe("");
  });
});

describe("overlay updates without frames", () => {
  it("still apply the latest payload when no frame comes", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    try {
      shell = installFakeShell("overlay");
      localStorage.setItem("kst.prefs", JSON.stringify({ overlayWindowModeChosen: true }));
      shell.answers.set("tracker_live", null);
      const frames = installSteppedFrames();
      const view = render(<OverlayApp />);
      await act(async () => {});
      act(() => shell!.fire("tracker:live", { matchId: "m", phase: "playing", opponentName: "Late Rival" }));
      await act(async () => vi.advanceTimersByTime(250));
      expect(view.container.textContent).toContain("Late Rival");
      act(() => frames.step());
      expect(view.container.textContent).toContain("Late Rival");
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("presence badge", () => {
  it("tells running from tracking and opens the main window", async () => {
    shell = installFakeShell("presence");
    shell.answers.set("tracker_live", null);
    shell.answers.set("presence_open_main", null);
    render(<PresenceApp />);
    await act(async () => {});
    expect(screen.getByText("running")).toBeTruthy();
    act(() => shell!.fire("tracker:live", { phase: "ended" }));
    expect(screen.getByText("tracking")).toBeTruthy();
    fireEvent.click(screen.getByTitle("Marrowlight is running — click to open it"));
    await act(async () => {});
    expect(shell.calls("presence_open_main")).toHaveLength(1);
  });
});
