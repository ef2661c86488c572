// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setLocale } from "../../i18n";
import { normalisePrefs, type Prefs } from "../../prefs/prefs";
import { resetCuePlayer } from "../../sound/player";
import { useAppStore } from "../../store";
import { FakeAudioContext, installFakeAudio } from "../../testing/fakeAudio";
import { installFakeShell, type FakeShell } from "../../testing/fakeShell";
import type { UpdateInfo } from "../../update/updateCheck";
import { ALERTS_OFF, TEST_ALERT_SENT } from "./soundAndAlerts";
import { checkStatusText } from "./updatesModel";
import SettingsPage from "./SettingsPage";

const MAC = "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko)";
const WINDOWS = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/605.1.15 (KHTML, like Gecko)";

let shell: FakeShell | undefined;
let undoAudio = () => {};
beforeEach(() => {
  localStorage.clear();
  setLocale("en");
  resetCuePlayer();
  useAppStore.setState({ prefs: normalisePrefs({}), mode: "bo1", page: "settings", meta: null, updateAvailable: null, updating: false, updateProgress: null });
});
afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
  undoAudio();
  vi.useRealTimers();
});

// A desktop shell that answers every command the page's setters send.
function desktop(overlayOn: unknown = true): FakeShell {
  shell = installFakeShell();
  for (const cmd of [
    "main_window_set_fullscreen", "overlay_set_enabled", "overlay_set_window_mode", "presence_set_enabled", "overlay_set_post_match",
    "notify_set_match_end", "toast_set_enabled", "toast_show", "toast_move_mode", "overlay_save_geometry",
  ]) shell.answers.set(cmd, null);
  shell.answers.set("overlay_get_geometry", null);
  shell.answers.set("overlay_is_enabled", overlayOn);
  shell.pluginAnswers.set("autostart.is_enabled", false);
  return shell;
}

async function mount() {
  const view = render(<SettingsPage />);
  await act(async () => {});
  return view;
}

// The control of the row whose label reads `label`.
function control(label: string): HTMLInputElement | HTMLSelectElement {
  const text = screen.getAllByText(label, { selector: ".settings-row__label" })[0]!;
  return text.closest("label")!.querySelector("input, select")!;
}
const cardTitles = () => [...document.querySelectorAll(".settings-card")].map((c) => c.getAttribute("data-card"));
const prefs = () => useAppStore.getState().prefs;
// The status line of a card.
const status = (cardId: string) => document.querySelector(`[data-card="${cardId}"] .settings-status`);

describe("the settings table", () => {
  type Case = [label: string, act: () => void, changed: Partial<Prefs>, sent: [string, unknown][]];
  const choose = (label: string, value: string) => () => fireEvent.change(control(label), { target: { value } });
  const flip = (label: string) => () => fireEvent.click(control(label));
  const press = (name: string) => () => fireEvent.click(screen.getByRole("button", { name }));
  const announce: [string, unknown] = ["emit", "prefs:overlay"];
  const cases: Case[] = [
    ["Best of three", press("Bo3"), { defaultMode: "bo3" }, []],
    ["Light theme", press("Light mode"), { theme: "light" }, [announce]],
    ["Planeswalker theme", choose("Planeswalker theme", "garruk"), { skin: "garruk" }, [announce]],
    ["Language", choose("Language", "de"), { locale: "de" }, [announce]],
    ["Fullscreen", flip("Fullscreen"), { fullscreen: true }, [["main_window_set_fullscreen", { on: true }]]],
    ["Launch page", choose("Launch page", "climb"), { defaultPage: "climb" }, []],
    ["Decklist view", choose("Decklist view", "compact"), { decklistView: "compact" }, []],
    ["Climb path — newest first", flip("Climb path — newest first"), { climbNewestFirst: false }, []],
    ["Reduce motion", flip("Reduce motion"), { reduceMotion: true }, []],
    ["Show the overlay", flip("Show the overlay"), { overlayEnabled: false }, [["overlay_set_enabled", { enabled: false }]]],
    ["Window mode", choose("Window mode", "companion"), { overlayWindowMode: "companion", overlayWindowModeChosen: true }, [announce, ["overlay_set_window_mode", { companion: true }]]],
    ["Presence badge", flip("Presence badge"), { presenceEnabled: false }, [["presence_set_enabled", { enabled: false }]]],
    ["Start expanded", flip("Start expanded"), { overlayStartExpanded: true }, [announce, ["overlay_get_geometry", undefined]]],
    ["Clock on the minimized bar", flip("Clock on the minimized bar"), { overlayBarClock: false }, [announce]],
    ["Record on the minimized bar", flip("Record on the minimized bar"), { overlayBarRecord: false }, [announce]],
    ["Post-match summary", flip("Post-match summary"), { overlayPostMatch: false }, [announce, ["overlay_set_post_match", { enabled: false }]]],
    ["Dim while the mouse is away", flip("Dim while the mouse is away"), { overlayIdleDim: false }, [announce]],
    ["List density", choose("List density", "minimal"), { overlayDensity: "minimal" }, [announce]],
    ["Panel opacity", () => fireEvent.change(screen.getByRole("slider", { name: "Overlay panel opacity" }), { target: { value: "55" } }), { overlayOpacity: 0.55 }, [announce]],
    ["Set Radar · Arena eve", flip("Set Radar · Arena eve"), { notifyArenaEve: false }, []],
    ["B&R announcements", flip("B&R announcements"), { notifyBanlist: false }, []],
    ["Meta board movers", flip("Meta board movers"), { notifyMetaMovers: false }, []],
    ["Match-end toasts", flip("Match-end toasts"), { notifyMatchEnd: false }, [["notify_set_match_end", { enabled: false }]]],
    ["Show alerts over fullscreen Arena", flip("Show alerts over fullscreen Arena"), { notifyTopmost: false }, [["toast_set_enabled", { enabled: false }]]],
    ["Help spot broken tracking", () => fireEvent.click(screen.getByRole("checkbox", { name: /^Help spot broken tracking/ })), { healthPing: true }, []],
  ];

  it.each(cases)("%s writes its preference, stores it and tells the program", async (_name, change, changed, sent) => {
    const s = desktop();
    await mount();
    s.invokes.length = 0;
    s.emits.length = 0;
    act(change);
    await act(async () => {});
    expect(prefs()).toEqual({ ...normalisePrefs({}), ...changed });
    expect(JSON.parse(localStorage.getItem("kst.prefs")!)).toMatchObject(changed);
    const calls = [...s.emits.map((e) => ["emit", e.event] as [string, unknown]), ...s.invokes.map((c) => [c.cmd, c.args] as [string, unknown])];
    expect(calls).toEqual(sent);
  });

  it("moves the opacity slider only between 55% and 100%, showing the stored value", async () => {
    desktop();
    await mount();
    const slider = screen.getByRole("slider", { name: "Overlay panel opacity" }) as HTMLInputElement;
    expect([slider.min, slider.max, slider.step, slider.value]).toEqual(["55", "100", "1", "92"]);
    expect(slider.closest(".settings-slider")!.textContent).toBe("92%");
  });

  it("shows the desktop cards only inside the desktop shell, and no row of a feature that is not here", async () => {
    await mount();
    expect(cardTitles()).toEqual(["play-mode", "appearance", "interface", "soundscape", "notifications", "privacy", "tracker-health", "shortcuts", "updates", "about"]);
    expect(screen.queryByText("Show alerts over fullscreen Arena")).toBeNull();
    expect(screen.queryByRole("button", { name: "Send test alert" })).toBeNull();
    cleanup();
    desktop();
    await mount();
    expect(cardTitles()).toEqual([
      "play-mode", "appearance", "display", "start-pc", "interface", "overlay", "soundscape", "notifications", "account", "privacy", "tracker-health", "shortcuts",
      "updates", "about",
    ]);
    expect(screen.queryByText("Click-through")).toBeNull();
  });

  it.each([
    ["macOS", MAC],
    ["Windows", WINDOWS],
  ])("offers click-through on %s", async (_name, agent) => {
    vi.spyOn(navigator, "userAgent", "get").mockReturnValue(agent);
    desktop();
    await mount();
    fireEvent.click(control("Click-through"));
    expect(prefs().overlayClickThrough).toBe(true);
  });

  it("adopts the overlay switch the tray flipped, and ignores an answer that is not a boolean", async () => {
    const s = desktop(false);
    await mount();
    expect(prefs().overlayEnabled).toBe(false);
    expect((control("Show the overlay") as HTMLInputElement).checked).toBe(false);
    expect(s.calls("overlay_set_enabled")).toEqual([{ enabled: false }]);
    cleanup();
    useAppStore.setState({ prefs: normalisePrefs({}) });
    desktop("false");
    await mount();
    expect(prefs().overlayEnabled).toBe(true);
  });

  it("names the system language by the language it resolves to", async () => {
    vi.spyOn(navigator, "languages", "get").mockReturnValue(["de-DE", "en"]);
    await mount();
    const system = (control("Language") as HTMLSelectElement).options[0]!;
    expect([system.value, system.textContent]).toEqual(["system", "System default (Deutsch)"]);
  });

  it("shows a stored unknown skin, theme and cue set as classic, dark and soft", async () => {
    localStorage.setItem("kst.prefs", JSON.stringify({ skin: "nissa", theme: 7, soundCueSet: "__proto__" }));
    act(() => useAppStore.getState().reloadPrefs());
    await mount();
    expect((control("Planeswalker theme") as HTMLSelectElement).value).toBe("classic");
    expect(screen.getByRole("button", { name: "Dark mode" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("radio", { name: /Arena Soft/ }).getAttribute("aria-checked")).toBe("true");
  });
});

describe("a storage that throws", () => {
  it("never reaches the page: it renders, and its setters keep working in the store", async () => {
    vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
      throw new Error("SecurityError: storage is disabled");
    });
    await mount();
    expect(cardTitles()).toContain("about");
    fireEvent.change(control("Planeswalker theme"), { target: { value: "ugin" } });
    fireEvent.click(control("Reduce motion"));
    expect(prefs()).toMatchObject({ skin: "ugin", reduceMotion: true });
    expect(document.documentElement.getAttribute("data-skin")).toBe("ugin");
    document.documentElement.removeAttribute("data-skin");
    document.documentElement.removeAttribute("data-reduce-motion");
  });
});

describe("start with your PC", () => {
  const box = () => control("Launch to the tray when I log in") as HTMLInputElement;

  it("is off and disabled until the program answers, then shows the answer", async () => {
    const s = desktop();
    let answer: (on: unknown) => void = () => {};
    s.pluginAnswers.set("autostart.is_enabled", () => new Promise((resolve) => (answer = resolve)));
    await mount();
    expect([box().checked, box().disabled]).toEqual([false, true]);
    await act(async () => answer(true));
    expect([box().checked, box().disabled]).toEqual([true, false]);
  });

  it.each<[string, unknown]>([
    ["a text", "yes"],
    ["a number", 1],
    ["an object", { enabled: true }],
  ])("reads %s as the answer as off", async (_name, odd) => {
    desktop().pluginAnswers.set("autostart.is_enabled", odd);
    await mount();
    expect([box().checked, box().disabled]).toEqual([false, false]);
  });

  it("shows off after 2 s without an answer, and the box still works", async () => {
    vi.useFakeTimers();
    const s = desktop();
    s.pluginAnswers.set("autostart.is_enabled", () => new Promise(() => {}));
    await mount();
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect([box().checked, box().disabled]).toEqual([false, false]);
    s.pluginAnswers.set("autostart.enable", null);
    s.pluginAnswers.set("autostart.is_enabled", true);
    fireEvent.click(box());
    expect(box().checked).toBe(true);
    expect(prefs().autostartAsked).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(box().checked).toBe(true);
  });

  it("shows what the program reports after a change that failed", async () => {
    const s = desktop();
    s.pluginAnswers.set("autostart.enable", new Error("cannot write the autostart entry"));
    await mount();
    fireEvent.click(box());
    expect(box().checked).toBe(true);
    await act(async () => {});
    expect(box().checked).toBe(false);
  });
});

describe("soundscape", () => {
  const tones = () => FakeAudioContext.made.flatMap((c) => c.oscillators().map((o) => o.frequency.events[0]!.value));

  it("plays the stored pack's win once when sounds go on, and a pack's win when it is chosen while off", async () => {
    undoAudio = installFakeAudio();
    useAppStore.getState().setSoundCueSet("crystal");
    await mount();
    fireEvent.click(control("Off"));
    expect(prefs().soundEnabled).toBe(true);
    expect(tones()).toEqual([659, 831, 988, 988 * 1.012]);
    fireEvent.click(control("On"));
    expect(prefs().soundEnabled).toBe(false);
    fireEvent.click(screen.getByRole("radio", { name: /Tabletop Thunk/ }));
    expect(prefs().soundCueSet).toBe("tabletop");
    expect(tones().slice(4)).toEqual([196, 247, 294]);
    expect(screen.getByRole("radio", { name: /Tabletop Thunk/ }).textContent).toContain("✓ Active");
  });

  it("previews every cue of the stored pack, and the pack demo, with sounds off", async () => {
    vi.useFakeTimers();
    undoAudio = installFakeAudio();
    await mount();
    const grid = screen.getByRole("group", { name: "Preview cues" });
    for (const button of within(grid).getAllByRole("button")) fireEvent.click(button);
    expect(tones()).toEqual([392, 494, 587, 349, 277, 440, 440, 392, 494, 587, 784, 784 * 1.008, 660]);
    fireEvent.click(screen.getByRole("button", { name: "Play pack demo" }));
    await act(() => vi.advanceTimersByTimeAsync(420));
    expect(tones().slice(13)).toEqual([392, 494, 587, 392, 494, 587, 784, 784 * 1.008]);
    expect(within(grid).getAllByRole("button").map((b) => b.title)).toEqual(["Match win", "Match loss", "Drawn game", "Ladder step", "Light UI tick"]);
  });
});

describe("alerts", () => {
  it("describes the alert card without naming another system's notifications", async () => {
    desktop();
    await mount();
    const text = document.querySelector('[data-card="notifications"] .settings-card__desc')!.textContent!;
    expect(text).toContain("shows over fullscreen Arena, where the desktop's own notifications are held back");
    expect(text).not.toMatch(/Windows|macOS/);
  });

  it("sends a test alert while alerts are on", async () => {
    const s = desktop();
    await mount();
    fireEvent.click(screen.getByRole("button", { name: "Send test alert" }));
    expect(s.calls("toast_show")).toHaveLength(1);
    expect(status("notifications")!.textContent).toBe(TEST_ALERT_SENT);
  });

  // The program shows no alert at all while alerts are off: the page says so and where to switch them on.
  it("says that alerts are off, and where to switch them on, instead of promising one", async () => {
    const s = desktop();
    useAppStore.getState().setNotifyTopmost(false);
    await mount();
    fireEvent.click(screen.getByRole("button", { name: "Send test alert" }));
    expect(s.calls("toast_show")).toEqual([]);
    expect(status("notifications")!.textContent).toBe(ALERTS_OFF);
    expect(status("notifications")!.textContent).not.toContain("look top-right");
    expect(ALERTS_OFF).toContain("Show alerts over fullscreen Arena");
  });

  it("places the alert until Done is pressed on it, reading only true as placing", async () => {
    const s = desktop();
    const view = await mount();
    const move = () => screen.getByRole("button", { name: /placing alert|Move alert/ });
    fireEvent.click(move());
    expect(s.calls("toast_move_mode")).toEqual([{ on: true }]);
    expect(move().textContent).toBe("Done placing alert");
    expect(status("notifications")!.textContent).toBe("Drag the alert by its grip, then press Done on it.");
    for (const odd of ["true", 1, { moving: true }, null]) {
      act(() => s.fire("toast:moving", true));
      act(() => s.fire("toast:moving", odd));
      expect(move().textContent).toBe("Move alert");
    }
    expect(status("notifications")).toBeNull();
    fireEvent.click(move());
    fireEvent.click(move());
    expect(s.calls("toast_move_mode")).toEqual([{ on: true }, { on: true }, { on: false }]);
    view.unmount();
    expect(s.listenerCount("toast:moving")).toBe(0);
  });
});

describe("tracker health", () => {
  it.each<[string, unknown, string]>([
    ["the saved file", "/home/p/Downloads/marrowlight-diagnostic-2026-10-11.json", "Saved /home/p/Downloads/marrowlight-diagnostic-2026-10-11.json"],
    ["the program's error text", new Error("<b>disk full</b>"), "<b>disk full</b>"],
    ["a failure without a text", new Error(""), "Export failed"],
  ])("reports %s after Export diagnostic", async (_name, answer, shown) => {
    desktop().answers.set("tracker_export_diagnostic", answer);
    await mount();
    fireEvent.click(screen.getByRole("button", { name: "Export diagnostic" }));
    await act(async () => {});
    expect(status("tracker-health")!.textContent).toBe(shown);
    expect(status("tracker-health")!.querySelector("b")).toBeNull();
  });
});

describe("updates", () => {
  const inApp: UpdateInfo = { version: "4.0.0", canAutoInstall: true, installMode: "signed" };
  const browser = (downloadUrl?: string): UpdateInfo => ({ version: "4.0.0", canAutoInstall: false, installMode: "browser", ...(downloadUrl ? { downloadUrl } : {}) });
  const card = () => document.querySelector('[data-card="updates"]')!.textContent!;

  // The Linux build installs signed updates itself; only an update it cannot install is a rebuild.
  it("offers an in-app update on Linux without the words for a system package", async () => {
    useAppStore.setState({ updateAvailable: inApp });
    await mount();
    expect(card()).not.toContain("there is nothing here to click");
    expect(card()).not.toContain("rebuild");
    expect(card()).toContain("Prefer Update & restart (signed, in-app).");
    expect(screen.getByRole("button", { name: "Update to v4.0.0 & restart" })).toBeTruthy();
    expect(card()).toContain("Signed update · v4.0.0 — one click installs and restarts. No browser required.");
  });

  it.each<[string, string, UpdateInfo | null, string[], string[]]>([
    ["Linux, an update it cannot install", "", browser("https://marrowlight.app/d/x.tar.gz"), ["there is nothing here to click", "v4.0.0 is out.", "rebuild it from the current release"], ["Fallback:"]],
    ["Linux, nothing on offer", "", null, ["Prefer Update & restart"], ["nothing here to click", "is out"]],
    ["macOS, a dmg", MAC, browser("https://marrowlight.app/d/Marrowlight.dmg?v=4"), ["Fallback: download macOS v4.0.0", "macOS soft path", "ready via the fallback download"], ["rebuild"]],
    ["Windows, an installer", WINDOWS, browser("https://marrowlight.app/d/setup.exe"), ["Fallback: download v4.0.0"], ["macOS", "rebuild"]],
  ])("%s", async (_name, agent, update, shown, hidden) => {
    if (agent) vi.spyOn(navigator, "userAgent", "get").mockReturnValue(agent);
    useAppStore.setState({ updateAvailable: update });
    await mount();
    for (const text of shown) expect(card()).toContain(text);
    for (const text of hidden) expect(card()).not.toContain(text);
  });

  // Inside the desktop shell the card says what this copy can do, as the updater tells it, whether or not
  // an update is out.
  const packaged = { canInstall: false, package: true, reason: "this installation is managed by the system (it was installed as a package); update it with the system's package manager" };
  const readOnly = { canInstall: false, package: false, reason: "cannot replace /opt/mlg/marrowlight: its folder is not writable by this user (Read-only file system)" };
  const replaceable = { canInstall: true, package: false, reason: "" };
  it.each<[string, unknown, UpdateInfo | null, string[], string[]]>([
    ["a package install, nothing on offer", packaged, null, ["MLG is installed as a system package, so updates come from outside the app — there is nothing here to click."], ["Prefer Update & restart", "is out", "The updater says"]],
    ["a package install, an update out", packaged, browser(), ["installed as a system package, so", "v4.0.0 is out.", "rebuild it from the current release"], ["Prefer Update & restart", "Fallback:"]],
    ["a copy it may not replace, nothing on offer", readOnly, null, ["This copy of MLG cannot replace its own program file, so updates come from outside the app — there is nothing here to click.", "The updater says: cannot replace /opt/mlg/marrowlight: its folder is not writable by this user (Read-only file system)."], ["Prefer Update & restart", "system package", "is out"]],
    ["a copy it may not replace, an update out", readOnly, browser(), ["cannot replace its own program file", "v4.0.0 is out.", "Replace this copy with the current release to update."], ["Prefer Update & restart", "system package", "rebuild"]],
    ["a copy that updates itself, nothing on offer", replaceable, null, ["Prefer Update & restart (signed, in-app)."], ["nothing here to click", "is out"]],
    ["a copy that updates itself, its signed feed unread", replaceable, browser(), ["Prefer Update & restart (signed, in-app).", "v4.0.0 is out, but its signed update could not be read just now. Check again to install it here."], ["system package", "rebuild", "Fallback:"]],
    ["a copy that updates itself, a signed update out", replaceable, inApp, ["Update to v4.0.0 & restart", "Signed update · v4.0.0"], ["nothing here to click", "could not be read"]],
    ["an updater that does not tell, nothing on offer", undefined, null, ["Prefer Update & restart (signed, in-app)."], ["nothing here to click"]],
  ])("on Linux, %s", async (_name, state, update, shown, hidden) => {
    desktop();
    if (state !== undefined) shell!.pluginAnswers.set("updater.can_install", state as never);
    useAppStore.setState({ updateAvailable: update });
    await mount();
    for (const text of shown) expect(card()).toContain(text);
    for (const text of hidden) expect(card()).not.toContain(text);
  });

  it.each<[string, unknown, string]>([
    ["a package install", packaged, "v4.0.0 is ready (rebuild the package to install it)."],
    ["a copy it may not replace", readOnly, "v4.0.0 is ready (replace this copy to install it)."],
    ["a copy that updates itself, its signed feed unread", replaceable, "v4.0.0 is ready (check again for its signed update)."],
  ])("tells what a check found for %s", (_name, state, text) => {
    const result = { status: "update", remote: { version: "4.0.0" } } as const;
    expect(checkStatusText("linux", result, browser(), state as never)).toBe(text);
  });

  it("is off while checking, says what it found, and omits the meta date without a feed", async () => {
    let finish: () => void = () => {};
    useAppStore.setState({
      checkForUpdates: () =>
        new Promise((resolve) => {
          finish = () => {
            useAppStore.setState({ updateAvailable: null });
            resolve({ status: "latest", remote: { version: "3.9.9" } });
          };
        }),
    });
    await mount();
    expect(card()).not.toContain("meta for");
    const check = screen.getByRole("button", { name: "Check for updates" }) as HTMLButtonElement;
    fireEvent.click(check);
    expect(check.disabled).toBe(true);
    expect(status("updates")!.textContent).toBe("Checking…");
    await act(async () => finish());
    expect(check.disabled).toBe(false);
    expect(status("updates")!.textContent).toBe("You’re up to date.");
  });

  it("shows versions and notes with markup as text", async () => {
    useAppStore.setState({ updateAvailable: { ...browser(), version: "<i>4</i>", notes: "<img src=x onerror=alert(1)>" }, meta: { date: "2026-10-11" } as never });
    await mount();
    expect(card()).toContain("v<i>4</i> is out.");
    expect(card()).toContain("<img src=x onerror=alert(1)>");
    expect(card()).toContain("meta for 2026-10-11");
    expect(document.querySelector('[data-card="updates"] img, [data-card="updates"] i')).toBeNull();
  });
});

describe("about", () => {
  it.each<[string, unknown, string | null]>([
    ["one day", { openDays: ["2026-10-11"], firstOpenMs: Date.now(), lastOpenMs: Date.now() }, "Opened on 1 distinct day on this PC. Counters stay local — never uploaded."],
    ["no record", null, null],
  ])("shows the retention line for %s", async (_name, record, line) => {
    if (record) localStorage.setItem("kst.retention.v1", JSON.stringify(record));
    await mount();
    const foot = document.querySelector('[data-card="about"] .settings-foot');
    expect(foot?.textContent ?? null).toBe(line);
  });
});
