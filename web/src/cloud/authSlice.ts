// The account slice of the main window's store: who is signed in, the sign-in under way and its error,
// and the actions of the Account card and of the "mlg://auth" link. The account module (and the client
// library with it) loads on first use.
import { inDesktopShell } from "../bridge/native";
import type { SliceCreator } from "../store/slice";
import type { TrackerSlice } from "../tracker/trackerSlice";
import type { CloudSlice } from "./cloudSlice";
import { clearCloudDeckCache } from "./cloudDecks";
import type { SignInResult, User } from "./auth";
import { isAuthDeepLink } from "./authLinks";
import { SESSION_KEY } from "./config";
import { authSessionStore } from "./sessionStorage";

export interface AuthSlice {
  authName: string | null;
  authError: string | null;
  authPending: boolean;
  // Whether the account backs up the matches recorded here and shares them (the Account card's
  // switch): false signed out or with the switch off, null while a signed-in account's switch is not
  // known (not read yet, or the backend did not answer). What the pages say of where the matches are
  // kept follows it.
  sharingOn: boolean | null;
  // Reads the signed-in account's switch again.
  refreshSharing(): Promise<void>;
  // Turns sharing on (the matches are sent and the backup restored) or off (the account's copies are
  // deleted and the restored matches leave); a switch the backend refuses goes back, and the Account
  // card says why.
  switchSharing(on: boolean): Promise<void>;
  setAuthPending(pending: boolean): void;
  setAuthResult(result: SignInResult): void;
  refreshAuth(): Promise<void>;
  signOutCloud(): Promise<void>;
  handleDeepLink(url: string): void;
}

const loadAuth = () => import("./auth");

type AuthSees = Pick<TrackerSlice, "trackerReady" | "restoreCloudHistory" | "forgetRestoredHistory"> & Pick<CloudSlice, "syncCloudMatches">;

export const createAuthSlice: SliceCreator<AuthSlice, AuthSees> = (set, get) => {
  let watching = false;
  let lastUserId: string | null = null;
  // Bumped by every change of the switch's state, so a read that began before one leaves it alone.
  let sharingTurn = 0;
  const sharingIs = (on: boolean | null) => {
    sharingTurn += 1;
    set({ sharingOn: on });
  };

  // Every change of the signed-in user names them; a different user's backup is restored.
  const watch = async () => {
    if (watching || !inDesktopShell()) return;
    watching = true;
    const auth = await loadAuth();
    auth.onAuthChange((user: User | null) => {
      set({ authName: auth.displayNameFor(user) });
      const id = user?.id ?? null;
      if (id && id !== lastUserId) {
        lastUserId = id;
        void get().refreshSharing();
        // The tracker restores at its own start; this covers a user who signs in, or another who
        // does, later.
        if (get().trackerReady) void get().restoreCloudHistory();
      }
      if (!id) {
        lastUserId = null;
        sharingIs(false);
      }
    });
  };

  return {
    authName: null,
    authError: null,
    authPending: false,
    sharingOn: null,

    switchSharing: async (on) => {
      const before = get().sharingOn;
      sharingIs(on);
      try {
        await (await import("./sync")).setCloudEnabled(on);
      } catch (err) {
        sharingIs(before);
        get().setAuthResult({ status: "error", message: err instanceof Error && err.message ? err.message : "Could not update sharing." });
        return;
      }
      clearCloudDeckCache();
      if (on) {
        void get().syncCloudMatches?.();
        void get().restoreCloudHistory();
      } else {
        get().forgetRestoredHistory();
      }
    },

    refreshSharing: async () => {
      const turn = sharingTurn;
      let on: boolean | null = null;
      try {
        on = await (await import("./sync")).readCloudSharing();
      } catch {
        // Not known: the pages say nothing that sharing would make untrue.
      }
      if (turn === sharingTurn) sharingIs(on);
    },

    setAuthPending: (pending) => set({ authPending: pending, authError: null }),

    setAuthResult: (result) => {
      if (result.status === "error") {
        set({ authError: result.message, authPending: false });
        return;
      }
      void loadAuth().then((auth) => {
        set({ authName: auth.displayNameFor(result.user), authError: null, authPending: false });
        void get().refreshSharing();
        void watch();
      });
    },

    refreshAuth: async () => {
      try {
        // Signed out (the usual case), the client library is not even loaded.
        if (!inDesktopShell() || (await authSessionStore().getItem(SESSION_KEY)) === null) {
          set({ authName: null });
          sharingIs(false);
          return;
        }
        const auth = await loadAuth();
        const user = await auth.getStoredUser();
        lastUserId = user?.id ?? lastUserId;
        set({ authName: auth.displayNameFor(user) });
        void get().refreshSharing();
        await watch();
      } catch {
        // No account features until the next start.
      }
    },

    signOutCloud: async () => {
      const name = get().authName;
      try {
        const auth = await loadAuth();
        await auth.signOut();
      } catch (err) {
        // The saved session outlived the sign-out, so the next start is signed in: the card says so.
        const message = err instanceof Error && err.message ? err.message : "Could not sign out.";
        set({ authName: name, authError: message, authPending: false });
        return;
      }
      lastUserId = null;
      set({ authName: null, authError: null, authPending: false });
      sharingIs(false);
      get().forgetRestoredHistory();
    },

    handleDeepLink: (url) => {
      if (!isAuthDeepLink(url)) return;
      void loadAuth()
        .then(async (auth) => get().setAuthResult(await auth.completeSignIn(url)))
        .catch(() => {
          // Links that are not ours, or that fail to load the account module, change nothing.
        });
    },
  };
};
