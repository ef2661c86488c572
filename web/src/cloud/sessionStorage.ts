// Where the client library keeps the signed-in session: the key-value store file "auth.json", opened
// once, by the main window only, with automatic saving. Without the file (outside the desktop shell,
// in another window, or when it cannot be loaded) the session lives in memory and ends with the page.
import { currentWindowLabel } from "../bridge/mainWindow";
import { inDesktopShell } from "../bridge/native";
import { KeyValueStore } from "../bridge/plugins";

export const AUTH_STORE_FILE = "auth.json";

export interface SessionStorage {
  getItem(key: string): Promise<string | null>;
  setItem(key: string, value: string): Promise<void>;
  removeItem(key: string): Promise<void>;
  // Whether the saved file still holds `key`; true when that cannot be told (the file would not save
  // or answer), so a caller never takes a session for gone that may not be.
  savedHas(key: string): Promise<boolean>;
}

export function createSessionStorage(open: () => KeyValueStore = () => new KeyValueStore(AUTH_STORE_FILE)): SessionStorage {
  const memory = new Map<string, string>();
  let file: Promise<KeyValueStore | null> | null = null;
  const opened = () =>
    (file ??= (async () => {
      if (!inDesktopShell() || currentWindowLabel() !== "main") return null;
      const store = open();
      try {
        await store.load(true);
        return store;
      } catch {
        return null;
      }
    })());

  return {
    async getItem(key) {
      const store = await opened();
      if (store) {
        try {
          const value = await store.get(key);
          return typeof value === "string" ? value : null;
        } catch {
          // A read that fails falls back to this page's own copy.
        }
      }
      return memory.get(key) ?? null;
    },
    async setItem(key, value) {
      memory.set(key, value);
      const store = await opened();
      if (!store) return;
      try {
        await store.set(key, value);
        await store.save();
      } catch {
        // The page keeps its copy; the next start finds the file as it was.
      }
    },
    async removeItem(key) {
      memory.delete(key);
      const store = await opened();
      if (!store) return;
      try {
        await store.delete(key);
        await store.save();
      } catch {
        // `savedHas` tells whether it went.
      }
    },
    async savedHas(key) {
      const store = await opened();
      if (!store) return memory.has(key);
      try {
        await store.save();
        return await store.has(key);
      } catch {
        return true;
      }
    },
  };
}

let shared: SessionStorage | null = null;

// The main window's one session storage (the client library's and the start-up check's).
export function authSessionStore(): SessionStorage {
  return (shared ??= createSessionStorage());
}

// Forgets the shared storage (each test case starts afresh).
export function resetAuthSessionStore(): void {
  shared = null;
}
