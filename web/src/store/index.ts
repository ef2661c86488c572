import { create } from "zustand";
import { applyReduceMotion, applyThemeAndSkin } from "../appearance/appearance";
import { setLocale } from "../i18n";
import { OBSOLETE_META_URL_KEY } from "../prefs/dismissedUpdate";
import { removeKey } from "../prefs/storage";
import { createMetaSlice } from "../meta/metaSlice";
import { createFavoritesSlice } from "./favoritesSlice";
import { createNavigationSlice } from "./navigationSlice";
import { createPrefsSlice } from "./prefsSlice";
import { createSharedSlice } from "./sharedSlice";
import { createTrackerSlice } from "../tracker/trackerSlice";
import { createAuthSlice } from "../cloud/authSlice";
import { createCloudSlice } from "../cloud/cloudSlice";
import type { AppState } from "./types";
import { createUpdatesSlice } from "./updatesSlice";

export type { AppState } from "./types";

// A new store of the main window: reads the stored preferences, applies their theme, skin, language and
// motion setting, and drops the obsolete meta address key. The page makes one (`useAppStore`); tests
// make their own.
export function createAppStore() {
  removeKey(OBSOLETE_META_URL_KEY);
  const store = create<AppState>()((...a) => ({
    ...createSharedSlice(...a),
    ...createNavigationSlice(...a),
    ...createPrefsSlice(...a),
    ...createFavoritesSlice(...a),
    ...createUpdatesSlice(...a),
    ...createMetaSlice(...a),
    ...createTrackerSlice(...a),
    ...createAuthSlice(...a),
    ...createCloudSlice(...a),
  }));
  const { prefs } = store.getState();
  applyThemeAndSkin(prefs.theme, prefs.skin);
  setLocale(prefs.locale);
  applyReduceMotion(prefs.reduceMotion);
  return store;
}

export type AppStore = ReturnType<typeof createAppStore>;

// The main window's one store.
export const useAppStore: AppStore = createAppStore();
