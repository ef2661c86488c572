import type { StateCreator } from "zustand";
import type { DecklistView, LaunchPage, PlayMode, Prefs, SoundCueSet, Theme } from "../prefs/prefs";
import type { SkinId } from "../appearance/skins";
import type { OverlayDensity, OverlayWindowMode } from "../shared/prefRules";
import type { UpdateCheckResult, UpdateInfo } from "../update/updateCheck";
import type { MetaSlice } from "../meta/metaSlice";
import type { TrackerSlice } from "../tracker/trackerSlice";
import type { AuthSlice } from "../cloud/authSlice";
import type { CloudSlice } from "../cloud/cloudSlice";

// Page ids: the eight sidebar pages, the hidden ones, and any other text (which shows the brand title).
export type PageId = string;

export interface RankUpMoment {
  from: string;
  to: string;
  fromScore: number;
  toScore: number;
}

export interface NavigationSlice {
  page: PageId;
  mode: PlayMode;
  selectedFormatId: string | null;
  dailyFormatId: string | null;
  selectedDeckId: string | null;
  statsFocusDeckKey: string | null;
  statsCompareDeckKey: string | null;
  matchupsFocusTag: string | null;
  formatsFocusTab: string | null;
  rankUpMoment: RankUpMoment | null;
  climbFocusDeckKey: string | null;
  helpOpen: boolean;
  glimmerfenQuery: string;
  setPage(page: PageId): void;
  openGlimmerfen(query?: string): void;
  setMode(mode: PlayMode): void;
  setHelpOpen(open: boolean): void;
  setDailyFormatId(id: string | null): void;
  openFormat(id: string): void;
  openDeck(id: string): void;
  openStatsDeck(key: string): void;
  openStatsCompare(key: string, other: string): void;
  clearStatsFocusDeck(): void;
  clearStatsCompareDeck(): void;
  openMatchupTag(tag: string): void;
  clearMatchupsFocus(): void;
  openFormatHub(tab?: string | null): void;
  clearFormatsFocus(): void;
  openClimbDeck(key: string): void;
  clearClimbFocus(): void;
  clearRankUpMoment(): void;
}

export interface PrefsSlice {
  prefs: Prefs;
  setDefaultMode(mode: PlayMode): void;
  setNotifyArenaEve(on: boolean): void;
  setNotifyMatchEnd(on: boolean): void;
  setNotifyTopmost(on: boolean): void;
  setNotifyBanlist(on: boolean): void;
  setNotifyMetaMovers(on: boolean): void;
  setHealthPing(on: boolean): void;
  setOverlayEnabled(on: boolean): void;
  setPresenceEnabled(on: boolean): void;
  setOverlayOpacity(value: number): void;
  setOverlayStartExpanded(on: boolean): void;
  setOverlayClickThrough(on: boolean): void;
  setOverlayBarClock(on: boolean): void;
  setOverlayBarRecord(on: boolean): void;
  setOverlayPostMatch(on: boolean): void;
  setOverlayDensity(density: OverlayDensity): void;
  setOverlayIdleDim(on: boolean): void;
  setOverlayWindowMode(mode: OverlayWindowMode): void;
  setLocalePref(pref: string): void;
  setDecklistView(view: DecklistView): void;
  setClimbNewestFirst(on: boolean): void;
  setDefaultPage(page: LaunchPage): void;
  setReduceMotion(on: boolean): void;
  setSoundEnabled(on: boolean): void;
  setSoundCueSet(set: SoundCueSet): void;
  setFullscreenPref(on: boolean): void;
  setTheme(theme: Theme): void;
  setSkin(skin: SkinId): void;
  markAutostartAsked(): void;
  reloadPrefs(): void;
}

export interface FavoritesSlice {
  favorites: string[];
  searchQuery: string;
  filterTier: number;
  filterColors: string[];
  showFavoritesOnly: boolean;
  toggleFavorite(id: string): void;
  isFavorite(id: string): boolean;
  setSearchQuery(query: string): void;
  setFilterTier(tier: number): void;
  toggleFilterColor(color: string): void;
  clearFilterColors(): void;
  setShowFavoritesOnly(on: boolean): void;
}

export interface UpdatesSlice {
  updateAvailable: UpdateInfo | null;
  updating: boolean;
  updateProgress: number | null;
  dismissedUpdateVersion: string | null;
  checkForUpdates(): Promise<UpdateCheckResult>;
  installUpdate(): Promise<void>;
  dismissUpdate(): void;
}

export interface SharedSlice {
  error: string | null;
  setError(error: string | null): void;
  clearError(): void;
}

// What the meta, sets, tracker and account slices put into the store. The shell reads these when they
// are there; each feature's slice makes its fields required when it joins the store.
export interface FeatureSlices {
  meta: { date?: string } | null;
  loading: boolean;
  feedStatus: "live" | "cached" | string | null;
  lastRefresh: string | null;
  refreshMeta(): Promise<void>;
  sets: unknown;
  refreshSets(): Promise<void> | void;
  daysUntilNextSet(): number | null;
  initTracker(): Promise<void> | void;
  refreshTracker(): Promise<void> | void;
  restoreCloudHistory(): Promise<void> | void;
}

export type CoreState = NavigationSlice & PrefsSlice & FavoritesSlice & UpdatesSlice & SharedSlice & TrackerSlice & AuthSlice & CloudSlice;
export type AppState = CoreState & MetaSlice & Partial<FeatureSlices>;

// The shape of one slice's creator: it sees the whole store.
export type SliceCreator<Slice> = StateCreator<AppState, [], [], Slice>;

