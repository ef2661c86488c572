// What the tracker needs from the cloud account and its backup. Until an account module registers
// itself here, nobody is signed in: nothing is restored and nothing is deleted remotely.
import type { TrackedMatch } from "./types";

export interface DeckLists {
  main: number[];
  side: number[];
}

export interface CloudHistory {
  // The signed-in user's id, or null when nobody is signed in.
  currentUserId(): Promise<string | null>;
  // The backed-up matches of the signed-in user; their `matchId` is the backup id.
  restoreMatchesNow(): Promise<TrackedMatch[]>;
  // Removes matches (by match id or backup id) from the backup.
  deleteBackupMatches(ids: readonly string[]): Promise<void>;
  // The signed-in user's stored deck lists by deck hash.
  cloudDecksNow(): Promise<Map<string, DeckLists>>;
}

const nobodySignedIn: CloudHistory = {
  currentUserId: async () => null,
  restoreMatchesNow: async () => [],
  deleteBackupMatches: async () => {},
  cloudDecksNow: async () => new Map(),
};

let current: CloudHistory = nobodySignedIn;

// The cloud module the tracker talks to.
export const cloudHistory = (): CloudHistory => current;

// Registers the cloud module (or, with null, goes back to nobody signed in).
export function setCloudHistory(cloud: CloudHistory | null): void {
  current = cloud ?? nobodySignedIn;
}
