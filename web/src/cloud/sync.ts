// Sync with the signed-in user's account while their sharing is on: the shared rows of the community
// numbers, the decklists and the private backup of the match history; reading them back; deleting.
// Uploads run in chunks of 50 and stop at the first chunk that fails, keeping what went in before; what
// failed is retried at the next run (shared rows by the watermark, backups by comparing with the
// account's ids, decks by their signature).
//
// The backend lets writes through only while sharing is on, and switching it off removes every row in
// the same transaction. Here, a run that was under way when the switch moved stores no mark, so rows
// removed by the switch are offered again when sharing comes back on.
import type { OpponentArchetype } from "../archetypes/matchSlugs";
import type { SupabaseClient } from "@supabase/supabase-js";
import type { TrackedMatch } from "../tracker/types";
import { getCurrentUser, getStoredUser, getSupabase } from "./auth";
import { BACKUP_COLUMNS, backupIdOf, fromBackupRow, pendingBackup, toBackupRow } from "./backupRows";
import { cloudConfigured } from "./config";
import {
  addPendingDeletes,
  clearPendingDeletes,
  readDeckSyncMark,
  readWatermark,
  resetDeckSyncMark,
  resetUploadWatermark,
  writeDeckSyncMark,
  writeWatermark,
} from "./marks";
import { deckRows, deckSignature, toSharedRow } from "./sharedRows";

export { resetDeckSyncMark, resetUploadWatermark };

export const MAX_PER_RUN = 200;
export const MAX_BACKUP_PER_RUN = 500;
export const CHUNK_SIZE = 50;
// Rows per answer: the backend answers at most this many, so reads go in ranges.
export const PAGE_ROWS = 1000;

export interface CloudDeck {
  deckHash: string;
  name: string;
  format: string;
  main: number[];
  side: number[];
  playedAt: number | null;
  isPublic: boolean;
  slug: string | null;
  publicId: string | null;
  publicList: string | null;
}

export const DECK_COLUMNS = "deck_hash,name,format,main,side,played_at,is_public,public_slug,public_id,public_list";

// Items in chunks of `size` (a size of 0 or less makes one chunk).
export function chunked<T>(items: readonly T[], size: number): T[][] {
  if (items.length === 0) return [];
  if (!(size > 0)) return [items.slice()];
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

interface SignedIn {
  sb: SupabaseClient;
  userId: string;
}

async function signedIn(): Promise<SignedIn | null> {
  if (!cloudConfigured()) return null;
  const user = await getCurrentUser();
  if (!user || typeof user.id !== "string" || user.id === "") return null;
  return { sb: getSupabase(), userId: user.id };
}

function failure(error: { message?: unknown } | null | undefined, fallback: string): Error {
  return new Error(typeof error?.message === "string" && error.message !== "" ? error.message : fallback);
}

// Every row of a query, read `PAGE_ROWS` at a time until a short answer. A failed or malformed answer
// fails the whole read.
async function readAll(query: (from: number, to: number) => PromiseLike<{ data: unknown; error: unknown }>): Promise<unknown[]> {
  const rows: unknown[] = [];
  for (let from = 0; ; from += PAGE_ROWS) {
    const { data, error } = await query(from, from + PAGE_ROWS - 1);
    if (error) throw failure(error as { message?: unknown }, "could not read from your account");
    if (!Array.isArray(data)) throw new Error("your account answered something unexpected");
    rows.push(...data);
    if (data.length < PAGE_ROWS) return rows;
  }
}

// Bumped by every switch of sharing: a run that started before it leaves the marks alone.
let sharingGeneration = 0;

// The account's sharing switch; null when the account could not be read (offline, say).
async function sharingOf(who: SignedIn): Promise<boolean | null> {
  try {
    const { data, error } = await who.sb.from("profiles").select("cloud_enabled").eq("id", who.userId).maybeSingle();
    if (error) return null;
    return !!data && (data as { cloud_enabled?: unknown }).cloud_enabled === true;
  } catch {
    return null;
  }
}

async function enabledFor(who: SignedIn): Promise<boolean> {
  return (await sharingOf(who)) === true;
}

// Whether the signed-in account has sharing on: false signed out, null when it cannot be told (the
// backend did not confirm the saved sign-in or did not answer), so that a page never says the matches
// stay here while they may be backed up.
export async function readCloudSharing(): Promise<boolean | null> {
  try {
    if (!cloudConfigured() || (await getStoredUser()) === null) return false;
    const who = await signedIn();
    return who ? await sharingOf(who) : null;
  } catch {
    return null;
  }
}

export async function isCloudEnabled(): Promise<boolean> {
  return (await readCloudSharing()) === true;
}

export async function setCloudEnabled(on: boolean): Promise<void> {
  const who = await signedIn();
  if (!who) throw new Error("Sign in first.");
  sharingGeneration += 1;
  const { data, error } = await who.sb.from("profiles").update({ cloud_enabled: on }).eq("id", who.userId).select("cloud_enabled");
  if (error) throw failure(error, "Could not update sharing.");
  if (!Array.isArray(data) || data.length !== 1) throw new Error("Could not update sharing.");
  if (on) return;
  // The switch itself removed the rows; these are belt and braces, unchecked.
  for (const table of ["shared_matches", "decks", "match_backup"]) {
    try {
      await who.sb.from(table).delete().eq("user_id", who.userId);
    } catch {
      // The profile flag is what counts.
    }
  }
  resetUploadWatermark();
  resetDeckSyncMark();
}

const running = { upload: false, decks: false, backup: false };

async function once<T>(flag: keyof typeof running, empty: T, work: (who: SignedIn, generation: number) => Promise<T>): Promise<T> {
  if (running[flag]) return empty;
  running[flag] = true;
  try {
    const who = await signedIn();
    if (!who) return empty;
    const generation = sharingGeneration;
    if (!(await enabledFor(who))) return empty;
    return await work(who, generation);
  } catch {
    return empty;
  } finally {
    running[flag] = false;
  }
}

export interface UploadResult {
  attempted: number;
  uploaded: number;
  skipped: number;
}

export interface UploadInput {
  matches: readonly TrackedMatch[];
  // The meta decks a match's deck hash is looked up in, for the player's own archetype.
  decks: readonly unknown[];
  oppArchetypeFor(match: TrackedMatch): OpponentArchetype | null | undefined;
}

export function uploadNewMatches({ matches, decks, oppArchetypeFor }: UploadInput): Promise<UploadResult> {
  const empty = { attempted: 0, uploaded: 0, skipped: 0 };
  return once("upload", empty, async ({ sb, userId }, generation) => {
    const through = readWatermark(userId);
    const taken = matches
      .filter((m) => typeof m.endedAt === "number" && m.endedAt > through)
      .sort((a, b) => a.endedAt - b.endedAt)
      .slice(0, MAX_PER_RUN);
    if (taken.length === 0) return empty;
    const hashes = taken.map((m) => backupIdOf(userId, m.matchId));
    const rows = taken.flatMap((m, i) => {
      const row = toSharedRow(userId, m, hashes[i], decks, oppArchetypeFor(m));
      return row ? [row] : [];
    });
    const mark = (ms: number) => {
      if (generation === sharingGeneration) writeWatermark(userId, ms);
    };
    if (rows.length === 0) {
      mark(Math.max(...taken.map((m) => m.endedAt)));
      return { attempted: taken.length, uploaded: 0, skipped: taken.length };
    }
    let written = 0;
    let newest = 0;
    for (const chunk of chunked(rows, CHUNK_SIZE)) {
      const { error } = await sb.from("shared_matches").upsert(chunk, { onConflict: "user_id,client_hash", ignoreDuplicates: true });
      if (error) break;
      written += chunk.length;
      for (const r of chunk) newest = Math.max(newest, Date.parse(r.ended_at));
    }
    if (written > 0) mark(newest);
    return { attempted: taken.length, uploaded: written, skipped: taken.length - written };
  });
}

export function uploadDecks({ matches, decks }: { matches: readonly TrackedMatch[]; decks: readonly unknown[] }): Promise<{ found: number; uploaded: number }> {
  const empty = { found: 0, uploaded: 0 };
  return once("decks", empty, async ({ sb, userId }, generation) => {
    const rows = deckRows(userId, matches, decks);
    if (rows.length === 0) return empty;
    const signature = deckSignature(rows);
    if (signature === readDeckSyncMark(userId)) return { found: rows.length, uploaded: 0 };
    let written = 0;
    for (const chunk of chunked(rows, CHUNK_SIZE)) {
      const { error } = await sb.from("decks").upsert(chunk, { onConflict: "user_id,deck_hash" });
      if (error) return { found: rows.length, uploaded: written };
      written += chunk.length;
    }
    if (generation === sharingGeneration) writeDeckSyncMark(userId, signature);
    return { found: rows.length, uploaded: written };
  });
}

async function backedUpIds({ sb, userId }: SignedIn): Promise<Set<string>> {
  const rows = await readAll((from, to) => sb.from("match_backup").select("match_id").eq("user_id", userId).order("match_id").range(from, to));
  const ids = new Set<string>();
  for (const r of rows) {
    const id = r && typeof r === "object" ? (r as { match_id?: unknown }).match_id : undefined;
    if (typeof id === "string") ids.add(id);
  }
  return ids;
}

export function backupMatches({ matches }: { matches: readonly TrackedMatch[] }): Promise<{ pending: number; uploaded: number }> {
  const empty = { pending: 0, uploaded: 0 };
  return once("backup", empty, async (who) => {
    const existing = await backedUpIds(who);
    const idOf = (matchId: string) => backupIdOf(who.userId, matchId);
    const pending = pendingBackup(matches, idOf, existing);
    if (pending.length === 0) return empty;
    const rows = [...pending]
      .sort((a, b) => a.startedAt - b.startedAt)
      .slice(0, MAX_BACKUP_PER_RUN)
      .flatMap((m) => {
        const row = toBackupRow(who.userId, m, idOf(m.matchId));
        return row ? [row] : [];
      });
    let written = 0;
    for (const chunk of chunked(rows, CHUNK_SIZE)) {
      const { error } = await who.sb.from("match_backup").upsert(chunk, { onConflict: "user_id,match_id" });
      if (error) break;
      written += chunk.length;
    }
    return { pending: pending.length, uploaded: written };
  });
}

// The user's backed-up matches, newest first, as restored matches (their id is the backup id).
export async function fetchBackupMatches(): Promise<TrackedMatch[]> {
  const who = await signedIn();
  if (!who) return [];
  const rows = await readAll((from, to) =>
    who.sb.from("match_backup").select(BACKUP_COLUMNS).eq("user_id", who.userId).order("ended_at", { ascending: false }).order("match_id").range(from, to),
  );
  return rows.flatMap((r) => {
    const m = fromBackupRow(r);
    return m ? [m] : [];
  });
}

// Deletes matches from the backup by their ids (and the backup ids made from them). Until the account
// confirms, they stay recorded for this user: restores leave them out, and every sync tries again.
export async function deleteBackupMatches(matchIds: readonly string[]): Promise<void> {
  const ids = [...new Set(matchIds.filter((id) => typeof id === "string" && id !== ""))];
  if (ids.length === 0) return;
  const who = await signedIn();
  if (!who) return;
  addPendingDeletes(who.userId, ids);
  const hashes = ids.map((id) => backupIdOf(who.userId, id));
  const all = [...new Set([...ids, ...hashes])];
  let ok = true;
  for (const chunk of chunked(all, CHUNK_SIZE)) {
    try {
      const { error } = await who.sb.from("match_backup").delete().eq("user_id", who.userId).in("match_id", chunk);
      if (error) ok = false;
    } catch {
      ok = false;
    }
  }
  if (ok) clearPendingDeletes(who.userId, ids);
}

const finiteIds = (x: unknown): number[] => (Array.isArray(x) ? x.filter((v): v is number => typeof v === "number" && Number.isFinite(v)) : []);
const blankless = (x: unknown): string | null => (typeof x === "string" && x.trim() !== "" ? x : null);

export function cloudDeckOf(row: unknown): CloudDeck | null {
  if (!row || typeof row !== "object") return null;
  const r = row as Record<string, unknown>;
  const deckHash = blankless(r.deck_hash);
  const main = finiteIds(r.main);
  if (!deckHash || main.length === 0) return null;
  const played = typeof r.played_at === "string" ? Date.parse(r.played_at) : NaN;
  return {
    deckHash,
    name: typeof r.name === "string" ? r.name : "",
    format: typeof r.format === "string" ? r.format : "",
    main,
    side: finiteIds(r.side),
    playedAt: Number.isFinite(played) ? played : null,
    isPublic: r.is_public === true,
    slug: blankless(r.public_slug),
    publicId: blankless(r.public_id),
    publicList: blankless(r.public_list),
  };
}

// The user's saved decks, newest played first.
export async function fetchCloudDecks(): Promise<CloudDeck[]> {
  const who = await signedIn();
  if (!who) return [];
  const rows = await readAll((from, to) =>
    who.sb.from("decks").select(DECK_COLUMNS).eq("user_id", who.userId).order("played_at", { ascending: false }).order("deck_hash").range(from, to),
  );
  return rows.flatMap((r) => {
    const d = cloudDeckOf(r);
    return d ? [d] : [];
  });
}

// The signed-in user's id (or null), for the restore's bookkeeping.
export async function signedInUserId(): Promise<string | null> {
  return (await signedIn())?.userId ?? null;
}
