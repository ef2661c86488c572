import { useEffect, useState } from "react";
import { bootAppearance } from "../appearance/appearance";
import { listenNative } from "../bridge/events";
import { windowComposited } from "../bridge/window";
import { PREFS_KEY } from "../prefs/storage";
import { applyStoredLocale } from "../i18n";
import { detectOs } from "../shared/os";
import { installDragRegions } from "./dragRegion";
import { flushPrefsEvent, readOverlayPrefs, type OverlayPrefs } from "./overlayPrefs";

const ROOT_CLASS = "overlay-root";
const BODY_CLASS = "overlay-body";
const MAC_CLASS = "overlay-macos";
const OPAQUE_CLASS = "overlay-opaque";

// Marks the document as a companion page (transparent, no margins or scrolling), applies the stored
// appearance and language, starts window drags from drag regions, and reads the shared preferences
// again whenever another window changed them ("prefs:overlay", or the page's "storage" event for the
// preference record). A change announcement still waiting goes out when the page is hidden for good.
// Everything is undone when the page goes.
export function useCompanionFrame(): [OverlayPrefs, () => void] {
  const [prefs, setPrefs] = useState<OverlayPrefs>(readOverlayPrefs);
  const [reread] = useState(() => () => {
    bootAppearance();
    applyStoredLocale();
    setPrefs(readOverlayPrefs());
  });
  useEffect(() => {
    const root = document.documentElement;
    const body = document.body;
    const mac = detectOs() === "macos";
    root.classList.add(ROOT_CLASS);
    body.classList.add(BODY_CLASS);
    if (mac) root.classList.add(MAC_CLASS);
    let alive = true;
    // A change reported by the shell wins over an initial answer that arrives after it.
    let changed = false;
    const drawOpaque = (opaque: boolean) => root.classList.toggle(OPAQUE_CLASS, opaque);
    void windowComposited().then((composited) => {
      if (alive && !changed) drawOpaque(!composited);
    });
    const offComposited = listenNative("mlg://composited", (payload) => {
      if (typeof payload !== "boolean") return;
      changed = true;
      drawOpaque(!payload);
    });
    reread();
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || event.key === PREFS_KEY) reread();
    };
    window.addEventListener("storage", onStorage);
    window.addEventListener("pagehide", flushPrefsEvent);
    const off = listenNative("prefs:overlay", reread);
    const releaseDrag = installDragRegions();
    return () => {
      alive = false;
      window.removeEventListener("storage", onStorage);
      window.removeEventListener("pagehide", flushPrefsEvent);
      off();
      offComposited();
      releaseDrag();
      root.classList.remove(ROOT_CLASS, MAC_CLASS, OPAQUE_CLASS);
      body.classList.remove(BODY_CLASS);
    };
  }, [reread]);
  return [prefs, reread];
}
