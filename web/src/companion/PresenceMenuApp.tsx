import { useEffect } from "react";
import { presenceCloseMenu, presenceCloseMenuIfUnfocused } from "../bridge/companionWindows";
import { listenNative } from "../bridge/events";
import { closingCommand, flushPrefsEvent } from "./overlayPrefs";
import { PresenceMenuPanel, usePresencePrefs } from "./usePresenceChrome";

export const BLUR_RECHECK_MS = 100;

const closeMenu = () => void closingCommand(presenceCloseMenu);

// The badge menu in a window of its own. Escape and the close button close it; 100 ms after the window
// loses the focus the native side closes it unless the badge or the menu has the focus. A change
// announcement still waiting is sent first, so the other windows never miss it.
export default function PresenceMenuApp() {
  const { prefs, patch } = usePresencePrefs();
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") closeMenu();
    };
    const onBlur = () => {
      if (timer !== undefined) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = undefined;
        flushPrefsEvent();
        void presenceCloseMenuIfUnfocused();
      }, BLUR_RECHECK_MS);
    };
    const offFocus = listenNative("mlg://focus", (focused) => {
      if (focused === false) onBlur();
    });
    window.addEventListener("keydown", onKey);
    window.addEventListener("blur", onBlur);
    return () => {
      if (timer !== undefined) clearTimeout(timer);
      offFocus();
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("blur", onBlur);
    };
  }, []);
  return <PresenceMenuPanel prefs={prefs} patch={patch} onRequestClose={closeMenu} fillWindow />;
}
