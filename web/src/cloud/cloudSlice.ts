// The account's background work in the main window's store: the match sync (its cadence is the
// shell's) and the daily health report.
import type { MetaBundle } from "../meta/bundleTypes";
import type { Prefs } from "../prefs/prefs";
import type { SliceCreator } from "../store/slice";
import type { TrackedMatch, TrackerStatus } from "../tracker/types";
import type { PingOutcome } from "./healthPing";

export interface CloudSlice {
  // What this page life's last health step did ("skipped" when it was not due or not on), null before
  // the first; Settings' health row carries it.
  healthReport: PingOutcome | null;
  syncCloudMatches(): Promise<void>;
  sendHealthReportIfDue(): Promise<void>;
  forgetHealthInstall(): Promise<void>;
}

// What the work reads from the rest of the store (the tracker's, meta's and preferences' fields; named
// by their record types, since those slices see this one through the preferences).
interface CloudSees {
  trackerLocal: TrackedMatch[];
  trackerStatus: TrackerStatus | null;
  meta: MetaBundle | null;
  prefs: Prefs;
}

export const createCloudSlice: SliceCreator<CloudSlice, CloudSees> = (set, get) => ({
  healthReport: null,
  syncCloudMatches: async () => {
    const { trackerLocal, meta } = get();
    const runner = await import("./syncRunner");
    await runner.syncMatchesNow({ local: trackerLocal, meta });
  },
  sendHealthReportIfDue: async () => {
    const s = get();
    const health = await import("./healthPing");
    const outcome = await health.maybeSendHealthPing({ enabled: s.prefs.healthPing, status: s.trackerStatus, matches: s.trackerLocal });
    set({ healthReport: outcome });
  },
  forgetHealthInstall: async () => {
    const health = await import("./healthPing");
    await health.forgetInstall();
  },
});
