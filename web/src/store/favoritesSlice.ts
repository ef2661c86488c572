import { readFavorites, toggledFavorites, writeFavorites } from "../prefs/favorites";
import type { SliceCreator } from "./slice";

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

export const createFavoritesSlice: SliceCreator<FavoritesSlice> = (set, get) => ({
  favorites: readFavorites(),
  searchQuery: "",
  filterTier: 0,
  filterColors: [],
  showFavoritesOnly: false,

  toggleFavorite: (id) => {
    const favorites = toggledFavorites(get().favorites, id);
    writeFavorites(favorites);
    set({ favorites });
  },
  isFavorite: (id) => get().favorites.includes(id),
  setSearchQuery: (query) => set((s) => (s.searchQuery === query ? s : { searchQuery: query })),
  setFilterTier: (tier) => set((s) => (s.filterTier === tier ? s : { filterTier: tier })),
  toggleFilterColor: (color) =>
    set((s) => ({
      filterColors: s.filterColors.includes(color) ? s.filterColors.filter((c) => c !== color) : [...s.filterColors, color],
    })),
  clearFilterColors: () => set((s) => (s.filterColors.length === 0 ? s : { filterColors: [] })),
  setShowFavoritesOnly: (on) => set((s) => (s.showFavoritesOnly === on ? s : { showFavoritesOnly: on })),
});
