// The tracker slice of the main window's store: the status and matches the pages read, and the five
// actions that fill and edit them.
import { toastShow } from "../bridge/commands";
import { inDesktopShell } from "../bridge/native";
import { syncNativeSwitchesAtTrackerStart } from "../store/startupSync";
import type { NavigationSlice } from "../store/navigationSlice";
import type { PrefsSlice } from "../store/prefsSlice";
import type { SharedSlice } from "../store/sharedSlice";
import type { SliceCreator } from "../store/slice";
import { cloudHistory } from "./cloudHistory";
import { failureMessage } from "./errors";
import { applyMatchChanges, sameRecord } from "./historyChanges";
import { measured } from "./pageTiming";
import { rankUpFrom } from "./rankUp";
import { pairHashOf } from "./slug";
import { playTrackerCue, type TrackerCue } from "./soundCue";
import {
  subscribeTracker,
  trackerClear,
  trackerDeletedIds,
  trackerDeleteMatches,
  trackerHistoryChanges,
  trackerHistoryRevision,
  trackerMatches,
  trackerStatus,
} from "../bridge/tracker";
import type { TrackedMatch, TrackerStatus } from "./types";

export interface TrackerSlice {
  trackerStatus: TrackerStatus | null;
  trackerLocal: TrackedMatch[];
  restoredMatches: TrackedMatch[];
  trackerMatches: TrackedMatch[];
  restoreChecked: boolean;
  trackerReady: boolean;
  initTracker(): Promise<void>;
  refreshTracker(): Promise<void>;
  restoreCloudHistory(): Promise<void>;
  deleteMatches(matchIds: readonly string[]): Promise<void>;
  clearTracker(): Promise<void>;
  // Signing out: the restored matches leave, and the restore will run again for the next user.
  forgetRestoredHistory(): void;
  // The page root unmounts: the event subscription ends, and a later `initTracker` starts again.
  stopTracker(): void;
}

export const FIRST_MATCH_TITLE = "You're live";
export const FIRST_MATCH_BODY = "First match recorded on this PC. Open My Stats for your record.";

// The local list with the restored matches this machine does not hold, newest `startedAt` first.
export function mergeRestored(local: readonly TrackedMatch[], restored: readonly TrackedMatch[]): TrackedMatch[] {
  if (restored.length === 0) return local.slice();
  const ids = new Set(local.map((m) => m.matchId));
  const extra = restored.filter((m) => !ids.has(m.matchId));
  if (extra.length === 0) return local.slice();
  return [...local, ...extra].sort((a, b) => b.startedAt - a.startedAt);
}

const STATUS_KEYS = [
  "logPath",
  "logFound",
  "detailedLogs",
  "lastEventAt",
  "matchesRecorded",
  "parseErrors",
  "localPlayer",
  "backfillDone",
] as const;

// Whether two statuses say the same (both null, or equal in every field).
export function sameStatus(a: TrackerStatus | null, b: TrackerStatus | null): boolean {
  if (a === null || b === null) return a === b;
  return STATUS_KEYS.every((k) => a[k] === b[k]);
}

// Whether two match lists hold the same records in the same order.
export function sameMatches(a: readonly TrackedMatch[], b: readonly TrackedMatch[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (!sameRecord(a[i], b[i])) return false;
  return true;
}

// The restored matches whose id is neither among the local matches' backup ids nor excluded.
export function filterRestoredByIds(
  restored: readonly TrackedMatch[],
  localBackupIds: ReadonlySet<string>,
  excluded: ReadonlySet<string>,
): TrackedMatch[] {
  return restored.filter((m) => !localBackupIds.has(m.matchId) && !excluded.has(m.matchId));
}

// Keeps the restored matches that are neither a local match's backup, nor deleted here (by match id or
// by its backup id).
export async function filterRestored(
  userId: string,
  restored: readonly TrackedMatch[],
  local: readonly TrackedMatch[],
  deletedIds: readonly string[],
): Promise<TrackedMatch[]> {
  const localIds = new Set(local.map((m) => pairHashOf(userId, m.matchId)));
  return filterRestoredByIds(restored, localIds, new Set([...deletedIds, ...deletedIds.map((id) => pairHashOf(userId, id))]));
}

function cueFor(result: string, rankedUp: boolean): TrackerCue | null {
  if (rankedUp) return "rankup";
  return result === "win" || result === "loss" || result === "draw" ? result : null;
}

export const createTrackerSlice: SliceCreator<TrackerSlice, SharedSlice & PrefsSlice & NavigationSlice> = (set, get) => {
  let subscription: (() => void)[] = [];
  let generation = 0;
  // The history revision the held list is at: every change up to it is in the list (and maybe some
  // after it, from events and edits made here, which the next change answer repeats harmlessly). A
  // refresh asks for the changes since then, a few records at most, instead of the whole list: at tens
  // of thousands of matches that is tens of megabytes to move and parse. Null: read the whole list.
  let listMark: string | null = null;
  // The refresh running now, and the one that follows it for every call made meanwhile: a burst of
  // status events at start-up asks once, not once per event.
  let running: Promise<void> | null = null;
  let following: Promise<void> | null = null;

  // Status events received so far. A status answer and a status event travel apart, so an answer
  // asked for before an event can arrive after it with what the event replaced; a refresh keeps the
  // answer only when no event came while it was out.
  let statusEvents = 0;

  const storeStatus = (status: TrackerStatus | null) => {
    if (!sameStatus(get().trackerStatus, status)) set({ trackerStatus: status });
  };

  // The status a refresh stores: its answer, or what an event brought meanwhile.
  const freshest = (answer: TrackerStatus | null, asked: number) => (statusEvents === asked ? answer : get().trackerStatus);

  const readWhole = async () => {
    // The mark is asked first: commands run in the order they are sent, so a list read after it is at
    // least as new as the mark, and the changes asked for with it next time hold whatever came between.
    const asked = statusEvents;
    const [mark, answer] = await Promise.all([trackerHistoryRevision(), trackerStatus()]);
    const read = await trackerMatches();
    const status = freshest(answer, asked);
    // A list that could not be read shows as empty, and is asked for again at the next refresh.
    listMark = read === null ? null : mark;
    const list = read ?? [];
    measured("mlg:tracker-read", () => {
      const s = get();
      if (sameStatus(s.trackerStatus, status) && sameMatches(s.trackerLocal, list)) return;
      set({ trackerStatus: status, trackerLocal: list, trackerMatches: mergeRestored(list, s.restoredMatches) });
    });
  };

  const refreshOnce = async () => {
    try {
      const held = listMark;
      if (held === null) return await readWhole();
      const asked = statusEvents;
      const [change, answer] = await Promise.all([trackerHistoryChanges(held), trackerStatus()]);
      const status = freshest(answer, asked);
      // The tracker was stopped meanwhile: the next start reads the whole list.
      if (listMark !== held) return;
      // Replaced whole or the mark unknown: read it again. An answer that failed does the same, so a
      // page never stays behind.
      if (change === null || change.reload) return await readWhole();
      listMark = change.revision;
      measured("mlg:tracker-refresh", () => {
        const s = get();
        const local = applyMatchChanges(s.trackerLocal, change) as TrackedMatch[];
        if (local === s.trackerLocal) return storeStatus(status);
        set({ trackerStatus: status, trackerLocal: local, trackerMatches: mergeRestored(local, s.restoredMatches) });
      });
    } catch {
      // A refresh that fails leaves what the page shows.
    }
  };

  const onMatch = (match: TrackedMatch, fromBacklog: boolean) => measured("mlg:tracker-match", () => takeMatch(match, fromBacklog));

  const takeMatch = (match: TrackedMatch, fromBacklog: boolean) => {
    const before = get().trackerLocal;
    if (before.some((m) => m.matchId === match.matchId)) return;
    // A match from what the logs already held at start ended long before now (a first start over
    // months of logs): it joins the list, but no rank-up, celebration or cue greets it as just played.
    const moment = fromBacklog ? null : rankUpFrom(match, before);
    // Where the whole list would hold it: a match finished late (one from the log's backlog) can have
    // started before others already held.
    const local = applyMatchChanges(before, { added: [match], updated: [], removed: [] }) as TrackedMatch[];
    set((s) => ({
      trackerLocal: local,
      trackerMatches: mergeRestored(local, s.restoredMatches),
      rankUpMoment: moment ?? s.rankUpMoment,
    }));
    // The change answer brings the held revision past this match (and whatever else changed), a few
    // records, so later refreshes stay small.
    if (listMark !== null) void get().refreshTracker();
    if (fromBacklog) return;
    void import("./firstMatch")
      .then((first) => {
        if (!first.shouldCelebrateFirstMatch(before.length, before.length + 1)) return;
        void toastShow(FIRST_MATCH_TITLE, FIRST_MATCH_BODY);
        first.markFirstMatchCelebrated();
      })
      .catch(() => {});
    const { prefs } = get();
    const cue = cueFor(match.result, moment !== null);
    if (prefs.soundEnabled && cue) playTrackerCue(cue, prefs.soundCueSet);
  };

  const onStatus = (status: TrackerStatus) => {
    statusEvents += 1;
    set({ trackerStatus: status });
    // A count that differs from the list means the history changed (recorded, deleted or cleared,
    // maybe from another window): asking what changed costs a few records, so it is asked at once.
    if (status.matchesRecorded !== get().trackerLocal.length) void get().refreshTracker();
  };

  return {
    trackerStatus: null,
    trackerLocal: [],
    restoredMatches: [],
    trackerMatches: [],
    restoreChecked: false,
    trackerReady: false,

    initTracker: async () => {
      if (get().trackerReady) return;
      set({ trackerReady: true });
      const mine = ++generation;
      void syncNativeSwitchesAtTrackerStart({ getState: get }).catch(() => {});
      await get().refreshTracker();
      if (mine !== generation) return;
      void get().restoreCloudHistory();
      subscription = subscribeTracker(onMatch, onStatus);
    },

    stopTracker: () => {
      generation += 1;
      listMark = null;
      for (const off of subscription) off();
      subscription = [];
      set((s) => (s.trackerReady ? { trackerReady: false } : s));
    },

    refreshTracker: () => {
      if (!inDesktopShell()) return Promise.resolve();
      if (running === null) {
        running = refreshOnce().finally(() => {
          running = null;
        });
        return running;
      }
      following ??= running.then(() => {
        following = null;
        return get().refreshTracker();
      });
      return following;
    },

    restoreCloudHistory: async () => {
      try {
        const cloud = cloudHistory();
        const userId = await cloud.currentUserId();
        if (!userId) {
          set({ restoreChecked: true });
          return;
        }
        const [restored, deleted] = await Promise.all([cloud.restoreMatchesNow(), trackerDeletedIds()]);
        const kept = await filterRestored(userId, restored, get().trackerLocal, deleted);
        set((s) => ({ restoredMatches: kept, trackerMatches: mergeRestored(s.trackerLocal, kept), restoreChecked: true }));
      } catch {
        set({ restoreChecked: true });
      }
    },

    deleteMatches: async (matchIds) => {
      const ids = [...matchIds];
      try {
        await trackerDeleteMatches(ids);
      } catch (err) {
        const message = failureMessage(err);
        get().setError(message ? `Could not delete matches: ${message}` : "Could not delete matches");
        return;
      }
      const gone = new Set(ids);
      set((s) => {
        const local = s.trackerLocal.filter((m) => !gone.has(m.matchId));
        const restored = s.restoredMatches.filter((m) => !gone.has(m.matchId));
        return { trackerLocal: local, restoredMatches: restored, trackerMatches: mergeRestored(local, restored) };
      });
      void cloudHistory().deleteBackupMatches(ids).catch(() => {});
    },

    clearTracker: async () => {
      const s = get();
      // Restored matches carry their backup id as match id; they go from the account as well.
      const ids = [...s.trackerLocal.map((m) => m.matchId), ...s.restoredMatches.map((m) => m.matchId)];
      try {
        await trackerClear();
      } catch (err) {
        const message = failureMessage(err);
        get().setError(message ? `Could not clear history: ${message}` : "Could not clear history");
        return;
      }
      set({ trackerLocal: [], restoredMatches: [], trackerMatches: [] });
      void cloudHistory().deleteBackupMatches(ids).catch(() => {});
    },

    forgetRestoredHistory: () =>
      set((s) => ({ restoredMatches: [], trackerMatches: mergeRestored(s.trackerLocal, []), restoreChecked: false })),
  };
};
