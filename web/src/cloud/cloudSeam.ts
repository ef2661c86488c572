// The account as the tracker sees it (its seam in tracker/cloudHistory): who is signed in, their
// backed-up matches, deletions from the backup and their saved deck lists. Nobody has signed in on
// most machines: then no account module is loaded and nothing leaves the page.
import { inDesktopShell } from "../bridge/native";
import { setCloudHistory } from "../tracker/cloudHistory";
import { cloudDecksCached, deckListsOf } from "./cloudDecks";
import { cloudConfigured, SESSION_KEY } from "./config";
import { authSessionStore } from "./sessionStorage";

// Whether a session is stored at all (its user is then asked of the backend).
export async function sessionStored(): Promise<boolean> {
  if (!cloudConfigured() || !inDesktopShell()) return false;
  try {
    return (await authSessionStore().getItem(SESSION_KEY)) !== null;
  } catch {
    return false;
  }
}

export function registerCloudHistory(): void {
  setCloudHistory({
    currentUserId: async () => ((await sessionStored()) ? ((await (await import("./auth")).getCurrentUser())?.id ?? null) : null),
    restoreMatchesNow: async () => ((await sessionStored()) ? (await import("./syncRunner")).restoreMatchesNow() : []),
    deleteBackupMatches: async (ids) => {
      if (await sessionStored()) await (await import("./sync")).deleteBackupMatches(ids);
    },
    cloudDecksNow: async () => ((await sessionStored()) ? deckListsOf(await cloudDecksCached()) : new Map()),
  });
}
