import { readPrefs, updateStoredPrefs, type PlayMode } from "../prefs/prefs";
import type { RankUpMoment } from "../tracker/rankUp";
import type { FavoritesSlice } from "./favoritesSlice";
import type { SliceCreator } from "./slice";

// Page ids: the eight sidebar pages, the hidden ones, and any other text (which shows the brand title).
export type PageId = string;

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

// A format id as the feeds and links spell it, in its canonical form: "standard" for "standard" and
// "std", "pioneer" for "pioneer" and "explorer"; any other id stays as given.
export function canonicalFormatId(id: string): string {
  const key = String(id).trim().toLowerCase().replace(/[\s-]+/g, "_");
  if (key === "standard" || key === "std") return "standard";
  if (key === "pioneer" || key === "explorer") return "pioneer";
  return id;
}

function storeLastFormat(id: string): void {
  if (id === "standard" || id === "pioneer") updateStoredPrefs("lastFormatId", id);
}

export const createNavigationSlice: SliceCreator<NavigationSlice, FavoritesSlice> = (set) => {
  const prefs = readPrefs();
  return {
    page: prefs.defaultPage,
    mode: prefs.defaultMode,
    selectedFormatId: null,
    dailyFormatId: prefs.lastFormatId ?? null,
    selectedDeckId: null,
    statsFocusDeckKey: null,
    statsCompareDeckKey: null,
    matchupsFocusTag: null,
    formatsFocusTab: null,
    rankUpMoment: null,
    climbFocusDeckKey: null,
    helpOpen: false,
    glimmerfenQuery: "",

    setPage: (page) =>
      set((s) => (s.page === page ? s : page === "glimmerfen" ? { page, glimmerfenQuery: "" } : { page })),
    openGlimmerfen: (query = "") =>
      set((s) => (s.page === "glimmerfen" && s.glimmerfenQuery === query ? s : { page: "glimmerfen", glimmerfenQuery: query })),
    setMode: (mode) => set((s) => (s.mode === mode ? s : { mode })),
    setHelpOpen: (open) => set((s) => (s.helpOpen === open ? s : { helpOpen: open })),
    setDailyFormatId: (id) => {
      if (id) storeLastFormat(id);
      set((s) => (s.dailyFormatId === id ? s : { dailyFormatId: id }));
    },
    openFormat: (raw) => {
      const id = canonicalFormatId(raw);
      storeLastFormat(id);
      set({ selectedFormatId: id, dailyFormatId: id, page: "format", selectedDeckId: null, showFavoritesOnly: false });
    },
    openDeck: (id) => set({ selectedDeckId: id, page: "deck", showFavoritesOnly: false }),
    openStatsDeck: (key) =>
      set({ statsFocusDeckKey: key, statsCompareDeckKey: null, page: "stats", showFavoritesOnly: false }),
    openStatsCompare: (key, other) =>
      set({ statsFocusDeckKey: key, statsCompareDeckKey: other, page: "stats", showFavoritesOnly: false }),
    clearStatsFocusDeck: () => set((s) => (s.statsFocusDeckKey === null ? s : { statsFocusDeckKey: null })),
    clearStatsCompareDeck: () => set((s) => (s.statsCompareDeckKey === null ? s : { statsCompareDeckKey: null })),
    openMatchupTag: (tag) => set({ matchupsFocusTag: tag, page: "matchups" }),
    clearMatchupsFocus: () => set((s) => (s.matchupsFocusTag === null ? s : { matchupsFocusTag: null })),
    openFormatHub: (tab) => set({ formatsFocusTab: tab || "standard", page: "formats" }),
    clearFormatsFocus: () => set((s) => (s.formatsFocusTab === null ? s : { formatsFocusTab: null })),
    openClimbDeck: (key) => set({ climbFocusDeckKey: key, page: "climb" }),
    clearClimbFocus: () => set((s) => (s.climbFocusDeckKey === null ? s : { climbFocusDeckKey: null })),
    clearRankUpMoment: () => set((s) => (s.rankUpMoment === null ? s : { rankUpMoment: null })),
  };
};
