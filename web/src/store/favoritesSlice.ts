import { readFavorites, toggledFavorites, writeFavorites } from "../prefs/favorites";
import type { FavoritesSlice, SliceCreator } from "./types";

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
