// @vitest-environment happy-dom
// The tray's words: the main window gives them at its start in the language it shows ("system" read
// from the desktop's languages), again at every change of language, and never outside the desktop
// shell; every language's words fit what the native side takes.
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { applyStoredLocale, LOCALES, setLocale, writeLocalePref } from "../i18n";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { trayTexts, useTrayTexts } from "./trayTexts";

function Shell() {
  useTrayTexts();
  return null;
}

let shell: FakeShell | undefined;
// Each case starts in English with nothing stored and no shell.
afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
  localStorage.clear();
  setLocale("en");
});

describe("the tray's words", () => {
  it("follow the desktop's language at the start, then every change of the chosen one", () => {
    shell = installFakeShell("main", { languages: ["nl-NL", "de-AT"] });
    shell.answers.set("tray_set_texts", null);
    applyStoredLocale();
    render(<Shell />);
    expect(shell.calls("tray_set_texts")).toEqual([trayTexts("de")]);
    expect(trayTexts("de")).toMatchObject({ open: "Marrowlight öffnen", quit: "Beenden", hintTitle: "Läuft im Infobereich weiter" });

    writeLocalePref("fr");
    writeLocalePref("fr");
    writeLocalePref("system");
    expect(shell.calls("tray_set_texts")).toEqual([trayTexts("de"), trayTexts("fr"), trayTexts("de")]);
  });

  it("are not sent outside the desktop shell, nor after the window's page has gone", () => {
    render(<Shell />);
    setLocale("ja");
    cleanup();
    shell = installFakeShell("main");
    setLocale("ko");
    expect(shell.calls("tray_set_texts")).toEqual([]);
  });

  // The native side refuses a blank text, a control character, and more than 80 characters (400 for
  // the hint's body); a refused set leaves the tray in the words it had.
  it.each(LOCALES)("fit what the tray takes in %s", (locale) => {
    const texts = trayTexts(locale);
    for (const [key, text] of Object.entries(texts)) {
      const max = key === "hintBody" ? 400 : 80;
      expect(text.trim(), `${locale} ${key}`).not.toBe("");
      expect([...text].length, `${locale} ${key}`).toBeLessThanOrEqual(max);
      expect(text, `${locale} ${key}`).not.toMatch(/[\u0000-\u001f\u007f-\u009f]/);
      if (locale !== "en" && key !== "tooltip") expect(text, `${locale} ${key}`).not.toBe(trayTexts("en")[key as keyof typeof texts]);
    }
  });
});
