// What this machine remembers about a user's uploads, in local storage: how far the shared rows got
// (`kst.cloud.uploadedThrough`), the deck set last saved (`kst.cloud.deckSyncMark`), and the backup
// deletions still to make (`kst.cloud.pendingDeletes`). Every mark names its user: another account
// signing in on the same machine reads them as missing, so its own uploads are never taken for done.
import { readJson, removeKey, writeJson } from "../prefs/storage";

export const UPLOADED_THROUGH_KEY = "kst.cloud.uploadedThrough";
export const DECK_SYNC_MARK_KEY = "kst.cloud.deckSyncMark";
export const PENDING_DELETES_KEY = "kst.cloud.pendingDeletes";

// Deletions kept per user at most (oldest dropped first).
const MOST_PENDING = 20_000;

function markOf(key: string, userId: string): unknown {
  const stored = readJson(key);
  if (!stored || typeof stored !== "object" || Array.isArray(stored)) return undefined;
  const { user, value } = stored as { user?: unknown; value?: unknown };
  return user === userId ? value : undefined;
}

// The end time (ms) of the newest match already offered as a shared row; 0 when missing.
export function readWatermark(userId: string): number {
  const v = markOf(UPLOADED_THROUGH_KEY, userId);
  return typeof v === "number" && Number.isFinite(v) && v > 0 ? v : 0;
}

export function writeWatermark(userId: string, endedAt: number): void {
  writeJson(UPLOADED_THROUGH_KEY, { user: userId, value: endedAt });
}

// The signature of the deck set last saved; "" when missing.
export function readDeckSyncMark(userId: string): string {
  const v = markOf(DECK_SYNC_MARK_KEY, userId);
  return typeof v === "string" ? v : "";
}

export function writeDeckSyncMark(userId: string, signature: string): void {
  writeJson(DECK_SYNC_MARK_KEY, { user: userId, value: signature });
}

export const resetUploadWatermark = (): void => removeKey(UPLOADED_THROUGH_KEY);
export const resetDeckSyncMark = (): void => removeKey(DECK_SYNC_MARK_KEY);

function pendingTable(): Record<string, string[]> {
  const stored = readJson(PENDING_DELETES_KEY);
  const out: Record<string, string[]> = Object.create(null) as Record<string, string[]>;
  if (!stored || typeof stored !== "object" || Array.isArray(stored)) return out;
  for (const [user, ids] of Object.entries(stored as Record<string, unknown>)) {
    if (Array.isArray(ids)) out[user] = ids.filter((id): id is string => typeof id === "string" && id !== "");
  }
  return out;
}

// Match ids (or backup ids) whose deletion from `userId`'s backup has not been confirmed.
export function pendingDeletes(userId: string): string[] {
  return pendingTable()[userId] ?? [];
}

export function addPendingDeletes(userId: string, ids: readonly string[]): void {
  const table = pendingTable();
  const all = [...new Set([...(table[userId] ?? []), ...ids])];
  table[userId] = all.slice(Math.max(0, all.length - MOST_PENDING));
  writeJson(PENDING_DELETES_KEY, table);
}

export function clearPendingDeletes(userId: string, ids: readonly string[]): void {
  const table = pendingTable();
  const done = new Set(ids);
  const left = (table[userId] ?? []).filter((id) => !done.has(id));
  if (left.length > 0) table[userId] = left;
  else delete table[userId];
  writeJson(PENDING_DELETES_KEY, table);
}
