// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { t } from "../i18n";
import { normalisePrefs } from "../prefs/prefs";
import { useAppStore } from "../store";
import { SKINS } from "../appearance/skins";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { textsLeftEnglish } from "../testing/languageSwitch";
import { aStatus } from "../testing/matches";
import { paletteBundle } from "../testing/paletteBundle";
import { AutostartPrompt } from "./AutostartPrompt";
import { CommandPalette } from "./CommandPalette";
import { HELP_SECTIONS } from "./helpSections";
import { HELP_SEEN_KEY } from "./helpSeen";
import { HelpTour, useFirstStartTour } from "./HelpTour";
import { Splash } from "./Splash";
import { ThemesPicker } from "./ThemesPicker";

let shell: FakeShell | undefined;
beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  document.documentElement.removeAttribute("data-skin");
  useAppStore.setState({ prefs: normalisePrefs({}), helpOpen: false, page: "daily", selectedDeckId: null, meta: null, trackerStatus: null });
});
afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
  vi.useRealTimers();
});

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const splash = () => document.querySelector(".splash");
const escape = () => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));

describe("the splash", () => {
  function Shell({ readyAfter }: { readyAfter: number | null }) {
    const [ready, setReady] = useState(false);
    if (readyAfter !== null) setTimeout(() => setReady(true), readyAfter);
    return (
      <Splash ready={ready}>
        <main>the shell</main>
      </Splash>
    );
  }

  it.each([
    ["ready after 200 ms", 200, false],
    ["ready after 200 ms, motion reduced", 200, true],
    ["ready after 3 s", 3000, false],
  ])("%s: stays at least 1.6 s, fades for 520 ms, draws the shell underneath all along", async (_name, readyAfter, reduce) => {
    if (reduce) document.documentElement.setAttribute("data-reduce-motion", "1");
    render(<Shell readyAfter={readyAfter} />);
    expect(screen.getByText("the shell")).toBeTruthy();
    const exitAt = Math.max(1600, readyAfter);
    await advance(exitAt - 1);
    expect(splash()!.classList.contains("splash-exit")).toBe(false);
    expect(splash()!.querySelector('[role="status"]')!.getAttribute("aria-busy")).toBe(String(readyAfter > exitAt - 1));
    await advance(1);
    expect(splash()!.classList.contains("splash-exit")).toBe(true);
    await advance(519);
    expect(splash()).not.toBeNull();
    await advance(1);
    expect(splash()).toBeNull();
    document.documentElement.removeAttribute("data-reduce-motion");
  });

  it("waits for a shell that is never ready, turning to a new tip every 900 ms", async () => {
    render(<Shell readyAfter={null} />);
    const tip = () => document.querySelector(".splash__tip")!.textContent;
    const seen = [tip()];
    for (let i = 0; i < 5; i++) {
      await advance(900);
      seen.push(tip());
    }
    expect(seen[0]).toBe("Press 1–8 to jump between pages.");
    expect(new Set(seen.slice(0, 5)).size).toBe(5);
    expect(seen[5]).toBe(seen[0]);
    await advance(20_000);
    expect(splash()).not.toBeNull();
  });
});

function Tour() {
  useFirstStartTour();
  return <HelpTour />;
}
const tourOpen = () => screen.queryByRole("dialog", { name: "Help and tour" }) !== null;
const heading = () => document.querySelector(".help-tour__section h3")!.textContent;

describe("the help tour", () => {
  it("opens by itself once, 900 ms after the first start", async () => {
    const first = render(<Tour />);
    await advance(899);
    expect(tourOpen()).toBe(false);
    await advance(1);
    expect(tourOpen()).toBe(true);
    expect(localStorage.getItem(HELP_SEEN_KEY)).toBe("1");
    first.unmount();
    act(() => useAppStore.getState().setHelpOpen(false));
    render(<Tour />);
    await advance(5000);
    expect(tourOpen()).toBe(false);
  });

  it("counts a storage that cannot be read as seen", async () => {
    vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
      throw new Error("SecurityError");
    });
    render(<Tour />);
    await advance(5000);
    expect(tourOpen()).toBe(false);
  });

  it("walks the sections, takes the user to a page, and reopens where they left off", async () => {
    render(<Tour />);
    act(() => useAppStore.getState().setHelpOpen(true));
    expect(heading()).toBe("Welcome");
    expect((screen.getByRole("button", { name: "‹ Back" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Next ›" }));
    expect(heading()).toBe("Decks & Events");
    fireEvent.click(screen.getByRole("button", { name: "My Stats" }));
    fireEvent.click(screen.getByRole("button", { name: "Take me there →" }));
    expect(tourOpen()).toBe(false);
    expect(useAppStore.getState().page).toBe("stats");
    act(() => useAppStore.getState().setHelpOpen(true));
    expect(heading()).toBe("My Stats");
    fireEvent.click(screen.getByRole("button", { name: "Data & privacy" }));
    expect(screen.queryByRole("button", { name: "Take me there →" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Done — go play" }));
    expect(tourOpen()).toBe(false);
  });

  it("closes on Escape and on a press on the backdrop, not on one inside the dialog", async () => {
    render(<Tour />);
    act(() => useAppStore.getState().setHelpOpen(true));
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(tourOpen()).toBe(true);
    fireEvent.mouseDown(document.querySelector(".help-tour-backdrop")!);
    expect(tourOpen()).toBe(false);
    act(() => useAppStore.getState().setHelpOpen(true));
    await escape();
    expect(tourOpen()).toBe(false);
  });

  // Signing in with sharing on backs matches up, and the status check reports counts: the tour says
  // what Settings says instead of promising that nothing is ever uploaded.
  it("never promises that nothing is uploaded, and names both ways anything leaves the PC", () => {
    render(<HelpTour />);
    act(() => useAppStore.getState().setHelpOpen(true));
    const texts: Record<string, string> = {};
    for (const section of HELP_SECTIONS) {
      fireEvent.click(screen.getByRole("button", { name: section.label }));
      texts[section.id] = document.querySelector(".help-tour__body")!.textContent!;
    }
    for (const text of Object.values(texts)) expect(text).not.toMatch(/never uploaded|nothing played is uploaded/i);
    for (const id of ["welcome", "privacy"]) {
      expect(texts[id]).toContain("match sharing");
      expect(texts[id]).toContain("status check");
    }
    expect(texts.overlay).toContain("on Linux the overlay always takes the mouse");
    // The splash's tip says the same.
    expect(t("splash.tip4")).toBe("Your matches stay on this PC unless you switch on sharing.");
    expect(texts.settings).toMatch(/1–8.*Ctrl\+K.*F11/s);
  });

  // The tour opens at the first start, often after the tracker has read Arena's log: its first step
  // asks for Detailed Logs only while the log has not said they are on.
  it.each<[boolean | null, string]>([
    [true, "Detailed Logs (Plugin Support) are already on in Arena, so the cards you and your opponents play are in its log."],
    [false, "In Arena, turn on Options → Account → Detailed Logs (Plugin Support)."],
    [null, "In Arena, turn on Options → Account → Detailed Logs (Plugin Support)."],
  ])("with Detailed Logs %s, the welcome's first step", (detailedLogs, step) => {
    useAppStore.setState({ trackerStatus: aStatus({ detailedLogs }) });
    render(<HelpTour />);
    act(() => useAppStore.getState().setHelpOpen(true));
    expect(document.querySelector(".help-tour__body ol li")!.textContent).toBe(step);
  });
});

describe("layers", () => {
  it("Escape closes only the topmost layer, and the focus stays inside it", async () => {
    function Both() {
      const [palette, setPalette] = useState(false);
      return (
        <>
          <button type="button" onClick={() => setPalette(true)}>
            open palette
          </button>
          <HelpTour />
          <CommandPalette open={palette} onClose={() => setPalette(false)} />
        </>
      );
    }
    render(<Both />);
    act(() => useAppStore.getState().setHelpOpen(true));
    fireEvent.click(screen.getByText("open palette"));
    const input = screen.getByRole("combobox", { name: "Search cards, decks, and pages" });
    expect(document.activeElement).toBe(input);
    // Tab from the palette's only field stays in the palette, and focus sent elsewhere comes back.
    fireEvent.keyDown(input, { key: "Tab" });
    expect(screen.getByRole("dialog", { name: "Command palette" }).contains(document.activeElement)).toBe(true);
    act(() => (document.querySelector(".help-tour__close") as HTMLElement).focus());
    expect(document.activeElement).toBe(input);
    await escape();
    expect(screen.queryByRole("dialog", { name: "Command palette" })).toBeNull();
    expect(tourOpen()).toBe(true);
    await escape();
    expect(tourOpen()).toBe(false);
  });
});

describe("the command palette", () => {
  const manyDecks = Object.fromEntries(
    Array.from({ length: 9 }, (_, i) => [`d${i}`, { name: `Deck ${i}`, format: "standard", mode: i % 2 ? "bo3" : "bo1", rank: i + 1, main: [[2, "Cut Down"] as [number, string]] }]),
  );

  function Palette() {
    const [open, setOpen] = useState(true);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          before
        </button>
        <CommandPalette open={open} onClose={() => setOpen(false)} />
      </>
    );
  }
  const input = () => screen.getByRole("combobox", { name: "Search cards, decks, and pages" });
  const type = (text: string) => fireEvent.change(input(), { target: { value: text } });
  const selected = () => document.querySelector(".palette-row.is-selected")?.textContent;

  it("without a query hints once, in the field, and lists nothing where results go", () => {
    useAppStore.setState({ meta: paletteBundle(manyDecks) });
    render(<Palette />);
    const results = screen.getByRole("listbox", { name: "Command palette results" });
    for (const query of ["", "   "]) {
      type(query);
      expect(input().getAttribute("placeholder")).toBe("Search cards, decks, pages…");
      expect(results.textContent).toBe("");
      expect(screen.getByRole("dialog", { name: "Command palette" }).textContent).not.toContain("Search cards, decks, pages…");
      expect(input().getAttribute("aria-expanded")).toBe("false");
    }
  });

  it("shows no matches, or cards with their decks and a count of the rest", () => {
    useAppStore.setState({ meta: paletteBundle(manyDecks) });
    render(<Palette />);
    type("zzz");
    expect(screen.getByText("No matches for “zzz”.")).toBeTruthy();
    type("cut");
    expect(document.querySelectorAll(".palette-row")).toHaveLength(6);
    expect(screen.getByText("… 3 more")).toBeTruthy();
    expect(selected()).toBe("Standard · Bo1 · #1 Deck 0 · main · 2×");
  });

  it("moves the selection with the arrows and the mouse, and opens a deck with Enter", () => {
    useAppStore.setState({ meta: paletteBundle(manyDecks) });
    render(<Palette />);
    type("deck 8");
    expect(document.querySelectorAll(".palette-row")).toHaveLength(1);
    fireEvent.keyDown(input(), { key: "ArrowDown" });
    fireEvent.keyDown(input(), { key: "ArrowUp" });
    expect(selected()).toContain("Deck 8");
    type("cut");
    fireEvent.keyDown(input(), { key: "ArrowDown" });
    fireEvent.keyDown(input(), { key: "ArrowDown" });
    expect(selected()).toContain("Deck 4");
    // Bo1 rows come first; the sixth and last row is the first Bo3 deck, and Arrow Down stays there.
    fireEvent.mouseEnter(document.querySelectorAll(".palette-row")[5]!);
    fireEvent.keyDown(input(), { key: "ArrowDown" });
    expect(selected()).toBe("Standard · Bo3 · #2 Deck 1 · main · 2×");
    fireEvent.keyDown(input(), { key: "Enter" });
    expect(useAppStore.getState()).toMatchObject({ page: "deck", selectedDeckId: "d1" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("opens a page, and Enter with no rows does nothing", () => {
    render(<Palette />);
    type("qqq");
    fireEvent.keyDown(input(), { key: "Enter" });
    expect(screen.getByRole("dialog")).toBeTruthy();
    type("settings");
    fireEvent.click(screen.getByText("Go to page"));
    expect(useAppStore.getState().page).toBe("settings");
  });

  it("gives the focus back to where it was when it closes", async () => {
    function Later() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>
            search
          </button>
          <CommandPalette open={open} onClose={() => setOpen(false)} />
        </>
      );
    }
    render(<Later />);
    const button = screen.getByText("search");
    button.focus();
    fireEvent.click(button);
    type("cut");
    await escape();
    expect(document.activeElement).toBe(button);
    fireEvent.click(button);
    expect(input().getAttribute("value") ?? (input() as HTMLInputElement).value).toBe("");
  });
});

describe("the themes picker", () => {
  it("lists every skin, marks the current one, applies the chosen one and closes", () => {
    render(<ThemesPicker />);
    const toggle = screen.getByRole("button", { name: /Themes/ });
    expect(toggle.title).toBe("Themes · Classic");
    fireEvent.click(toggle);
    const options = screen.getAllByRole("option");
    expect(options.map((o) => o.querySelector("strong")!.textContent)).toEqual([
      "Classic ✓", "Chandra", "Teferi", "Liliana", "Ajani", "Elspeth", "Ugin", "Garruk", "Jace", "Kaito", "Tezzeret",
    ]);
    expect(options[8]!.title).toBe("Indigo mind-magic & psychic cyan");
    fireEvent.click(options[8]!);
    expect(useAppStore.getState().prefs.skin).toBe("jace");
    expect(document.documentElement.getAttribute("data-skin")).toBe("jace");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(toggle.title).toBe("Themes · Jace");
  });

  it("speaks the chosen language, the skins keeping their own names and descriptions", () => {
    const { container } = render(<ThemesPicker />);
    fireEvent.click(screen.getByRole("button", { name: /Themes/ }));
    const skins = SKINS.flatMap((skin) => [skin.name, `${skin.name} ✓`, skin.description]);
    expect(textsLeftEnglish(container, "de", { within: ".themes-picker__toggle, .themes-picker__hint", names: skins })).toEqual([]);
  });

  it("offers the current skin's card at the panel's foot", () => {
    act(() => useAppStore.getState().setSkin("kaito"));
    render(<ThemesPicker />);
    fireEvent.click(screen.getByRole("button", { name: /Themes/ }));
    const share = screen.getByRole("button", { name: /^Share Kaito card/ });
    expect(share.title).toBe("Theme promo PNG for socials");
    expect(share.closest(".themes-picker__panel")).not.toBeNull();
  });

  it("shows a stored skin it does not know as classic", () => {
    localStorage.setItem("kst.prefs", JSON.stringify({ skin: "nissa", theme: "sepia", soundCueSet: "loud" }));
    act(() => useAppStore.getState().reloadPrefs());
    expect(useAppStore.getState().prefs).toMatchObject({ skin: "classic", theme: "dark", soundCueSet: "soft" });
    render(<ThemesPicker />);
    expect(screen.getByRole("button", { name: /Themes/ }).title).toBe("Themes · Classic");
  });

  it("closes on a press outside and on Escape", async () => {
    render(
      <>
        <p>outside</p>
        <ThemesPicker />
      </>,
    );
    const toggle = screen.getByRole("button", { name: /Themes/ });
    fireEvent.click(toggle);
    fireEvent.mouseDown(screen.getByRole("listbox"));
    expect(screen.queryByRole("listbox")).not.toBeNull();
    fireEvent.mouseDown(screen.getByText("outside"));
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.click(toggle);
    await escape();
    expect(screen.queryByRole("listbox")).toBeNull();
  });
});

describe("the launch-at-login prompt", () => {
  function desktop(isEnabled: unknown) {
    shell = installFakeShell();
    shell.pluginAnswers.set("autostart.is_enabled", isEnabled);
    shell.pluginAnswers.set("autostart.enable", null);
    return shell;
  }
  const prompt = () => screen.queryByRole("region", { name: "Start with your PC" });

  it.each<[string, unknown, boolean]>([
    ["off", false, true],
    ["on", true, false],
    ["an answer that is not a boolean", "true", true],
    ["a failing question", new Error("no autostart folder"), true],
  ])("with launch at login %s and the tour seen, decides at once", async (_name, answer, shown) => {
    localStorage.setItem(HELP_SEEN_KEY, "1");
    desktop(answer);
    render(<AutostartPrompt />);
    await advance(0);
    expect(prompt() !== null).toBe(shown);
  });

  it("counts an answer that never comes as off after 2 s", async () => {
    localStorage.setItem(HELP_SEEN_KEY, "1");
    desktop(() => new Promise(() => {}));
    render(<AutostartPrompt />);
    await advance(1999);
    expect(prompt()).toBeNull();
    await advance(1);
    expect(prompt()).not.toBeNull();
  });

  it("waits 1.2 s for a tour that has not been seen, stays away while it is open, and shows once it closes", async () => {
    desktop(false);
    render(<AutostartPrompt />);
    await advance(1199);
    expect(prompt()).toBeNull();
    act(() => useAppStore.getState().setHelpOpen(true));
    await advance(1);
    expect(prompt()).toBeNull();
    act(() => useAppStore.getState().setHelpOpen(false));
    expect(prompt()).not.toBeNull();
  });

  it("shows nothing outside the desktop shell", async () => {
    localStorage.setItem(HELP_SEEN_KEY, "1");
    render(<AutostartPrompt />);
    await advance(3000);
    expect(prompt()).toBeNull();
  });

  it("'Not now' never shows it again", async () => {
    localStorage.setItem(HELP_SEEN_KEY, "1");
    desktop(false);
    const first = render(<AutostartPrompt />);
    await advance(0);
    fireEvent.click(screen.getByRole("button", { name: "Not now" }));
    expect(prompt()).toBeNull();
    expect(JSON.parse(localStorage.getItem("kst.prefs")!).autostartAsked).toBe(true);
    first.unmount();
    render(<AutostartPrompt />);
    await advance(3000);
    expect(prompt()).toBeNull();
  });

  it("keeps the prompt with the error when enabling fails, and lets the user try again", async () => {
    localStorage.setItem(HELP_SEEN_KEY, "1");
    const s = desktop(false);
    s.pluginAnswers.set("autostart.enable", new Error("read-only autostart folder"));
    render(<AutostartPrompt />);
    await advance(0);
    fireEvent.click(screen.getByRole("button", { name: "Start at login" }));
    expect((screen.getByRole("button", { name: "Start at login" }) as HTMLButtonElement).disabled).toBe(true);
    await advance(0);
    expect(screen.getByRole("alert").textContent).toBe("Could not add a login item. Try Settings → Start with your PC.");
    expect((screen.getByRole("button", { name: "Start at login" }) as HTMLButtonElement).disabled).toBe(false);
    expect(useAppStore.getState().prefs.autostartAsked).toBe(false);
    let enabled = false;
    s.pluginAnswers.set("autostart.enable", () => void (enabled = true));
    s.pluginAnswers.set("autostart.is_enabled", () => enabled);
    fireEvent.click(screen.getByRole("button", { name: "Start at login" }));
    await advance(0);
    expect(prompt()).toBeNull();
    expect(useAppStore.getState().prefs.autostartAsked).toBe(true);
    expect(s.plugins.map((p) => `${p.plugin}.${p.op}`)).toEqual([
      "autostart.is_enabled", "autostart.enable", "autostart.is_enabled", "autostart.enable", "autostart.is_enabled",
    ]);
  });
});
