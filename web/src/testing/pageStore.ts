// Puts the main window's store into a known state for a page test.
import { useAppStore } from "../store";
import { EMPTY_META_DIFF } from "../meta/metaDiff";
import type { MetaBundle } from "../meta/bundleTypes";

export function resetPageStore(meta: MetaBundle | null, extra: Partial<ReturnType<typeof useAppStore.getState>> = {}): void {
  useAppStore.setState({
    meta,
    mode: "bo1",
    page: "daily",
    dailyFormatId: null,
    selectedFormatId: null,
    selectedDeckId: null,
    metaDiff: EMPTY_META_DIFF,
    searchQuery: "",
    filterTier: 0,
    filterColors: [],
    matchupsFocusTag: null,
    sets: null,
    loading: false,
    error: null,
    ...extra,
  });
}
