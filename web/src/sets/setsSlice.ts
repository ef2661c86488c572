// The sets slice of the main window's store: the sets bundle the Set Radar and the Format Hub show,
// and the news derived from it (cards spoiled since the last visit, ban-list changes not yet seen),
// with the refresh that downloads it and sends the ban-list and release alerts.
import { toastShow } from "../bridge/commands";
import { localDateOf } from "../meta/calendar";
import { isEarlierDate } from "../meta/metaDiff";
import type { SetsBundle } from "../meta/setsReader";
import type { PrefsSlice } from "../store/prefsSlice";
import type { SliceCreator } from "../store/slice";
import { t } from "../i18n";
import {
  banAlert,
  banChanges as diffBans,
  banSignature,
  needsBanBaseline,
  nextBanSnapshot,
  type BanChange,
} from "./banDiff";
import { cardSnapshotOf, newCardsByCode, releaseAlert } from "./newsModel";
import { fetchSetsBundle, setsNow } from "./setsFeed";
import {
  BANS_NOTIFIED_SIG_KEY,
  readBanSnapshot,
  readCardSnapshot,
  readMarker,
  SETS_ARENA_NOTIFY_DAY_KEY,
  writeBanSnapshot,
  writeCardSnapshot,
  writeMarker,
} from "./setsMemory";
import { nextArenaDropDays, setsReleasingTomorrow } from "./setsModel";

export interface SetsSlice {
  sets: SetsBundle | null;
  setsLoading: boolean;
  setsError: string | null;
  // Set code → ids of gallery cards not in the card snapshot.
  setsNewByCode: Record<string, string[]>;
  banChanges: BanChange[];
  refreshSets(): Promise<void>;
  markSetsSeen(): void;
  markBansSeen(): void;
  // Days until the next set reaches the game (0 or more), or null.
  daysUntilNextSet(): number | null;
}

export const SETS_FAILED_FALLBACK = "Failed to load sets";

const EMPTY_NEW: Record<string, string[]> = {};

export const createSetsSlice: SliceCreator<SetsSlice, Pick<PrefsSlice, "prefs">> = (set, get) => {
  // One refresh at a time: a call while one runs joins it.
  let running: Promise<void> | null = null;

  const announceBans = (changes: BanChange[]) => {
    if (changes.length === 0 || !get().prefs.notifyBanlist) return;
    const signature = banSignature(changes);
    if (signature === readMarker(BANS_NOTIFIED_SIG_KEY)) return;
    // The signature is stored before the alert goes out, so a failing alert is never repeated.
    writeMarker(BANS_NOTIFIED_SIG_KEY, signature);
    // In the language the main window shows, as the ban pulse beside it.
    const alert = banAlert(changes, t);
    void toastShow(alert.title, alert.body);
  };

  // At most once per local day: the day the alert counts "tomorrow" from is the user's, so the marker
  // holds the user's date too (a UTC date would change in the middle of the user's day).
  const announceRelease = (bundle: SetsBundle, now: number) => {
    if (!get().prefs.notifyArenaEve) return;
    const today = localDateOf(now);
    if (readMarker(SETS_ARENA_NOTIFY_DAY_KEY) === today) return;
    const alert = releaseAlert(setsReleasingTomorrow(bundle, now), t);
    if (!alert) return;
    writeMarker(SETS_ARENA_NOTIFY_DAY_KEY, today);
    void toastShow(alert.title, alert.body);
  };

  const refresh = async () => {
    set({ setsLoading: true, setsError: null });
    let result: Awaited<ReturnType<typeof fetchSetsBundle>>;
    try {
      result = await fetchSetsBundle();
    } catch (err) {
      result = { ok: false, message: err instanceof Error ? err.message : "" };
    }
    if (!result.ok) {
      set({ setsLoading: false, setsError: result.message || SETS_FAILED_FALLBACK });
      return;
    }
    const bundle = result.bundle;
    const shown = get().sets;
    if (shown && isEarlierDate(bundle.date, shown.date)) {
      // An older answer than the bundle shown changes nothing.
      set({ setsLoading: false });
      return;
    }
    // The snapshots are read only now: the user may have left the Set Radar (marking its cards seen)
    // or opened the Format Hub while the download ran.
    const newByCode = newCardsByCode(bundle, readCardSnapshot());
    const banSnapshot = readBanSnapshot();
    // The bundle before this answer (shown, else the copy stored until this download replaced it) still
    // spells the bans that this one may have lifted.
    const changes = diffBans(bundle, banSnapshot, shown ?? result.stored);
    if (changes.length === 0 && needsBanBaseline(bundle, banSnapshot)) {
      const baseline = nextBanSnapshot(bundle, banSnapshot);
      if (baseline) writeBanSnapshot(baseline);
    }
    set({ sets: bundle, setsLoading: false, setsError: null, setsNewByCode: newByCode, banChanges: changes });
    const now = setsNow();
    announceBans(changes);
    announceRelease(bundle, now);
  };

  return {
    sets: null,
    setsLoading: false,
    setsError: null,
    setsNewByCode: EMPTY_NEW,
    banChanges: [],
    refreshSets: () => {
      if (!running) {
        running = refresh().finally(() => {
          running = null;
        });
      }
      return running;
    },
    markSetsSeen: () => {
      const bundle = get().sets;
      if (!bundle) return;
      writeCardSnapshot(cardSnapshotOf(bundle));
      set({ setsNewByCode: {} });
    },
    markBansSeen: () => {
      const bundle = get().sets;
      if (bundle?.formats) {
        const snapshot = nextBanSnapshot(bundle, readBanSnapshot());
        if (snapshot) writeBanSnapshot(snapshot);
      }
      set((s) => (s.banChanges.length === 0 ? s : { banChanges: [] }));
    },
    daysUntilNextSet: () => nextArenaDropDays(get().sets, setsNow()) ?? null,
  };
};
