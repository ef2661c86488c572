// The account's background work in the main window's store: the match sync (its cadence is the
// shell's) and the daily health report.
import type { MetaBundle } from "../meta/bundleTypes";
import type { Prefs } from "../prefs/prefs";
import type { SliceCreator } from "../store/slice";
import type { TrackedMatch, TrackerStatus } from "../tracker/types";

export interface CloudSlice {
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

export const createCloudSlice: SliceCreator<CloudSlice, CloudSees> = (_set, get) => ({
  syncCloudMatches: async () => {
    const { trackerLocal, meta } = get();
    const runner = await import("./syncRunner");
    await runner.syncMatchesNow({ local: trackerLocal, meta });
  },
  sendHealthReportIfDue: async () => {
    const s = get();
    const health = await import("./healthPing");
    await health.maybeSendHealthPing({ enabled: s.prefs.healthPing, status: s.trackerStatus, matches: s.trackerLocal });
  },
  forgetHealthInstall: async () => {
    const health = await import("./healthPing");
    await health.forgetInstall();
  },
});
