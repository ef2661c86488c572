import { readDismissedUpdateVersion, writeDismissedUpdateVersion } from "../prefs/dismissedUpdate";
import { detectOs } from "../shared/os";
import { APP_VERSION } from "../site/sites";
import { downloadUrlFor } from "../update/downloads";
import {
  checkSignedUpdate,
  checkVersionFallback,
  installSignedUpdate,
  type FallbackOptions,
  type UpdateCheckResult,
  type UpdateInfo,
} from "../update/updateCheck";
import type { SharedSlice } from "./sharedSlice";
import type { SliceCreator } from "./slice";

export interface UpdatesSlice {
  updateAvailable: UpdateInfo | null;
  updating: boolean;
  updateProgress: number | null;
  dismissedUpdateVersion: string | null;
  checkForUpdates(): Promise<UpdateCheckResult>;
  installUpdate(): Promise<void>;
  dismissUpdate(): void;
}

// Where the fallback check reads the version file, and how long the signed check may take; tests point
// them at local servers and short waits.
export const updateCheckSettings: { fallback: FallbackOptions; signedTimeoutMs?: number } = { fallback: {} };

function failureText(err: unknown): string {
  const message = err instanceof Error ? err.message : typeof err === "string" ? err : "";
  return message
    ? `Update failed: ${message}. You can still download the installer from the website.`
    : "Update failed — download the installer from the website instead.";
}

export const createUpdatesSlice: SliceCreator<UpdatesSlice, SharedSlice> = (set, get) => ({
  updateAvailable: null,
  updating: false,
  updateProgress: null,
  dismissedUpdateVersion: readDismissedUpdateVersion(),

  checkForUpdates: async () => {
    const signed = await checkSignedUpdate(updateCheckSettings.signedTimeoutMs);
    if (signed.kind === "update") {
      set({ updateAvailable: signed.info });
      const remote = signed.info.notes === undefined
        ? { version: signed.info.version }
        : { version: signed.info.version, notes: signed.info.notes };
      return { status: "update", remote };
    }
    if (signed.kind === "none") {
      set({ updateAvailable: null });
      return { status: "latest", remote: { version: APP_VERSION } };
    }
    const result = await checkVersionFallback(updateCheckSettings.fallback);
    if (result.status === "update") {
      const info: UpdateInfo = { version: result.remote.version, canAutoInstall: false, installMode: "browser" };
      const url = downloadUrlFor(result.remote, detectOs());
      if (url) info.downloadUrl = url;
      if (typeof result.remote.notes === "string" && result.remote.notes !== "") info.notes = result.remote.notes;
      set({ updateAvailable: info });
    } else {
      set({ updateAvailable: null });
    }
    return result;
  },

  installUpdate: async () => {
    const { updating, updateAvailable } = get();
    if (updating || !updateAvailable) return;
    set({ updating: true, updateProgress: 0, error: null });
    try {
      if (updateAvailable.installMode !== "signed") throw new Error("No in-app install path available for this update.");
      await installSignedUpdate((progress) => set({ updateProgress: progress }));
    } catch (err) {
      set({ updating: false, updateProgress: null, error: failureText(err) });
    }
  },

  dismissUpdate: () => {
    const version = get().updateAvailable?.version ?? null;
    writeDismissedUpdateVersion(version);
    set((s) => (s.dismissedUpdateVersion === version ? s : { dismissedUpdateVersion: version }));
  },
});
