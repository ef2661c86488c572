import { useEffect, useState } from "react";
import { bootAppearance } from "../appearance/appearance";
import { listenNative } from "../bridge/events";
import { applyStoredLocale } from "../i18n";
import { detectOs } from "../shared/os";
import { readOverlayPrefs, type OverlayPrefs } from "./overlayPrefs";

const ROOT_CLASS = "overlay-root";
const BODY_CLASS = "overlay-body";
const MAC_CLASS = "overlay-macos";

// Marks the document as a companion page (transparent, no margins or scrolling), applies the stored
// appearance and language, and reads the shared preferences again whenever another window changed
// them ("prefs:overlay", or the page's "storage" event for the preference record). Everything is
// undone when the page goes.
export function useCompanionFrame(): OverlayPrefs {
  const [prefs, setPrefs] = useState<OverlayPrefs>(readOverlayPrefs);
  useEffect(() => {
    const root = document.documentElement;
    const body = document.body;
    const mac = detectOs() === "macos";
    root.classList.add(ROOT_CLASS);
    body.classList.add(BODY_CLASS);
    if (mac) root.classList.add(MAC_CLASS);
    const reread = () => {
      bootAppearance();
      applyStoredLocale();
      setPrefs(readOverlayPrefs());
    };
    reread();
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || event.key === "kst.prefs") reread();
    };
    window.addEventListener("storage", onStorage);
    const off = listenNative("prefs:overlay", reread);
    return () => {
      window.removeEventListener("storage", onStorage);
      off();
      root.classList.remove(ROOT_CLASS, MAC_CLASS);
      body.classList.remove(BODY_CLASS);
    };
  }, []);
  return prefs;
}
