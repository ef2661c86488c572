// The account's background work in the main window's store: the match sync (its cadence is the
// shell's) and the daily health report.
import type { SliceCreator } from "../store/types";

export interface CloudSlice {
  syncCloudMatches(): Promise<void>;
  sendHealthReportIfDue(): Promise<void>;
  forgetHealthInstall(): Promise<void>;
}

export const createCloudSlice: SliceCreator<CloudSlice> = (_set, get) => ({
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
