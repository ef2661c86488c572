// The tray's words follow the language the main window shows. The native side draws the tray's menu,
// its tooltip and the hint shown when the window first goes to the tray, and knows only the desktop's
// language; the page knows the one the player chose in Settings ("system" resolved the way every page
// resolves it), so it gives the tray its words at its start and at every change of language.
import { useEffect } from "react";
import { traySetTexts, type TrayTexts } from "../bridge/mainWindow";
import { inDesktopShell } from "../bridge/native";
import { getLocale, subscribeLocale, translateIn, type Locale } from "../i18n";

// The tray's words in `locale`.
export function trayTexts(locale: Locale): TrayTexts {
  return {
    open: translateIn(locale, "tray.open"),
    overlay: translateIn(locale, "tray.overlay"),
    quit: translateIn(locale, "tray.quit"),
    tooltip: translateIn(locale, "tray.tooltip"),
    hintTitle: translateIn(locale, "tray.hintTitle"),
    hintBody: translateIn(locale, "tray.hintBody"),
  };
}

// Sends the tray its words now and whenever the language changes, inside the desktop shell.
export function useTrayTexts(): void {
  useEffect(() => {
    if (!inDesktopShell()) return;
    const send = () => void traySetTexts(trayTexts(getLocale()));
    send();
    return subscribeLocale(send);
  }, []);
}
