// The meta slice of the main window's store: the bundle the pages show, where it came from, and the
// refresh that downloads a new one, diffs its boards against the last one shown and announces movers.
import { toastShow } from "../bridge/commands";
import type { FeatureSlices } from "../store/featureSlices";
import type { PrefsSlice } from "../store/prefsSlice";
import type { SharedSlice } from "../store/sharedSlice";
import type { SliceCreator } from "../store/slice";
import type { UpdatesSlice } from "../store/updatesSlice";
import type { MetaBundle } from "./bundleTypes";
import {
  computeMetaDiff,
  EMPTY_META_DIFF,
  isEarlierDate,
  metaMoverBody,
  metaMoverSignature,
  metaMoverSummary,
  moverAlreadyNotified,
  MOVER_ALERT_TITLE,
  recordMoverNotified,
  saveMetaSnapshot,
  type MetaDiff,
} from "./metaDiff";
import { normalizeMetaBundle } from "./metaModel";
import { fetchMetaBundle, metaFeedSettings, readStoredMetaBundle, type MetaSource } from "./metaService";

export type FeedStatus = "live" | "cached";

export interface MetaSlice {
  meta: MetaBundle | null;
  metaSource: MetaSource | null;
  feedStatus: FeedStatus | null;
  loading: boolean;
  // When the last refresh produced a bundle, as ISO time text.
  lastRefresh: string | null;
  metaDiff: MetaDiff;
  refreshMeta(): Promise<void>;
}

export const META_FAILED_FALLBACK = "Failed to load meta";

// `lastRefresh` as Unix milliseconds, or null when unset or unreadable.
export function lastRefreshMs(lastRefresh: string | null | undefined): number | null {
  if (!lastRefresh) return null;
  const ms = Date.parse(lastRefresh);
  return Number.isFinite(ms) ? ms : null;
}

function settleQuietly(result: unknown): void {
  if (result && typeof (result as Promise<unknown>).catch === "function") (result as Promise<unknown>).catch(() => {});
}

export const createMetaSlice: SliceCreator<MetaSlice, SharedSlice & PrefsSlice & UpdatesSlice & Partial<Pick<FeatureSlices, "refreshSets">>> = (set, get) => {
  // One refresh at a time: a trigger that fires while one runs joins it instead of starting a second
  // download whose older answer could land last.
  let running: Promise<void> | null = null;

  const afterRefresh = (succeeded: boolean) => {
    const state = get();
    if (succeeded) {
      try {
        settleQuietly(state.checkForUpdates());
      } catch {
        // The update check reports through its own state.
      }
    }
    try {
      settleQuietly(state.refreshSets?.());
    } catch {
      // The sets feed reports through its own state.
    }
  };

  const announceMovers = (bundle: MetaBundle, diff: MetaDiff) => {
    if (!get().prefs.notifyMetaMovers || diff.changes.length === 0) return;
    const summary = metaMoverSummary(diff.changes);
    if (summary === "") return;
    const signature = metaMoverSignature(bundle.date, diff.changes);
    if (moverAlreadyNotified(signature)) return;
    void toastShow(MOVER_ALERT_TITLE, metaMoverBody(summary));
    recordMoverNotified(signature);
  };

  const refresh = async () => {
    if (get().meta) {
      set({ loading: true, error: null });
    } else {
      const stored = readStoredMetaBundle();
      if (stored) {
        // The stored copy shows at once; `loading` stays on until the download settles.
        set({ meta: normalizeMetaBundle(stored), metaSource: "cache", feedStatus: "cached", loading: true, error: null });
      } else {
        set({ loading: true, error: null });
      }
    }

    let result: Awaited<ReturnType<typeof fetchMetaBundle>>;
    try {
      result = await fetchMetaBundle(metaFeedSettings);
    } catch (err) {
      result = { ok: false, message: err instanceof Error ? err.message : "" };
    }
    if (!result.ok) {
      set({ loading: false, error: result.message || META_FAILED_FALLBACK });
      afterRefresh(false);
      return;
    }

    const bundle = result.bundle;
    const shown = get().meta;
    const now = new Date().toISOString();
    if (shown && isEarlierDate(bundle.date, shown.date)) {
      // A lagging host answered an earlier day than the board already shown: keep the newer board,
      // its diff and its snapshot.
      set({ loading: false, lastRefresh: now });
      afterRefresh(true);
      return;
    }
    const diff = computeMetaDiff(bundle);
    saveMetaSnapshot(bundle);
    set({
      meta: bundle,
      metaSource: result.from,
      feedStatus: result.from === "network" ? "live" : "cached",
      loading: false,
      lastRefresh: now,
      metaDiff: diff,
    });
    announceMovers(bundle, diff);
    afterRefresh(true);
  };

  return {
    meta: null,
    metaSource: null,
    feedStatus: null,
    loading: false,
    lastRefresh: null,
    metaDiff: EMPTY_META_DIFF,
    refreshMeta: () => {
      if (!running) {
        running = refresh().finally(() => {
          running = null;
        });
      }
      return running;
    },
  };
};
