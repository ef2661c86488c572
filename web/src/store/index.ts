import { create } from "zustand";
import { applyReduceMotion, applyThemeAndSkin } from "../appearance/appearance";
import { setLocale } from "../i18n";
import { createMetaSlice, type MetaSlice } from "../meta/metaSlice";
import { createSetsSlice, type SetsSlice } from "../sets/setsSlice";
import { OBSOLETE_META_URL_KEY } from "../prefs/dismissedUpdate";
import { removeKey } from "../prefs/storage";
import { createAuthSlice, type AuthSlice } from "../cloud/authSlice";
import { createCloudSlice, type CloudSlice } from "../cloud/cloudSlice";
import { createTrackerSlice, type TrackerSlice } from "../tracker/trackerSlice";
import { createFavoritesSlice, type FavoritesSlice } from "./favoritesSlice";
import type { FeatureSlices } from "./featureSlices";
import { createNavigationSlice, type NavigationSlice } from "./navigationSlice";
import { createPrefsSlice, type PrefsSlice } from "./prefsSlice";
import { createSharedSlice, type SharedSlice } from "./sharedSlice";
import { createUpdatesSlice, type UpdatesSlice } from "./updatesSlice";

export type CoreState = NavigationSlice & PrefsSlice & FavoritesSlice & UpdatesSlice & SharedSlice & TrackerSlice & AuthSlice & CloudSlice;
// The main window's whole store: the core slices, the meta slice, and the feature slices that have
// joined it so far.
export type AppState = CoreState & MetaSlice & SetsSlice & Partial<FeatureSlices>;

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
    ...createSetsSlice(...a),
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
