// What the sets feed keeps in local storage. Every read is lenient: a missing, corrupt or odd value
// reads as nothing (no snapshot, not yet notified), and a write that storage refuses (full, disabled)
// loses nothing else and touches no other key.
import { emptyTable, isSafeKey } from "../meta/fields";
import { readJson, readText, writeJson, writeText } from "../prefs/storage";
import { BAN_FORMATS, banNameList, normalizeBanName, type BanSnapshot } from "./banDiff";
import type { CardSnapshot } from "./newsModel";

// The last valid bundle, in compact form.
export const SETS_LAST_GOOD_KEY = "kst.sets.lastGood";
// Set code → ids of its gallery cards as last seen on the Set Radar.
export const SETS_CARD_SNAPSHOT_KEY = "kst.sets.cardSnap";
// The local date ("2026-10-11") on which the release alert was last sent.
export const SETS_ARENA_NOTIFY_DAY_KEY = "kst.sets.arenaNotifyDay";
// The key of the last set pulse dismissed.
export const SPOILER_PULSE_DISMISSED_KEY = "kst.spoilerPulse.dismissed";
// The ban lists as last seen.
export const BANS_SNAPSHOT_KEY = "kst.bans.snap";
// The signature of the last ban-list alert.
export const BANS_NOTIFIED_SIG_KEY = "kst.bans.notifiedSig";

const isTextList = (value: unknown): value is string[] => Array.isArray(value) && value.every((v) => typeof v === "string");

function ownObject(value: unknown): Record<string, unknown> | undefined {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : undefined;
}

// The card snapshot; entries whose key could reach an object's prototype, or whose value is no list of
// texts, are left out.
export function readCardSnapshot(): CardSnapshot {
  const out = emptyTable<string[]>();
  const stored = ownObject(readJson(SETS_CARD_SNAPSHOT_KEY));
  if (!stored) return out;
  for (const code of Object.keys(stored)) {
    const ids = stored[code];
    if (isSafeKey(code) && isTextList(ids)) out[code] = ids;
  }
  return out;
}

export function writeCardSnapshot(snapshot: CardSnapshot): boolean {
  return writeJson(SETS_CARD_SNAPSHOT_KEY, snapshot);
}

// The ban snapshot, or undefined when there is none or it is no object. A format whose entry is no
// list of texts has no baseline; spellings that are not texts, or whose key could reach an object's
// prototype, are left out.
export function readBanSnapshot(): BanSnapshot | undefined {
  const stored = ownObject(readJson(BANS_SNAPSHOT_KEY));
  if (!stored) return undefined;
  const out: BanSnapshot = {};
  for (const format of BAN_FORMATS) {
    const names = Object.hasOwn(stored, format) ? stored[format] : undefined;
    if (isTextList(names)) out[format] = banNameList(names);
  }
  const spelled = Object.hasOwn(stored, "spelled") ? ownObject(stored.spelled) : undefined;
  if (spelled) {
    const table = emptyTable<string>();
    for (const key of Object.keys(spelled)) {
      const value = spelled[key];
      if (isSafeKey(key) && typeof value === "string" && value.trim() !== "") table[normalizeBanName(key)] = value;
    }
    out.spelled = table;
  }
  return out;
}

export function writeBanSnapshot(snapshot: BanSnapshot): boolean {
  return writeJson(BANS_SNAPSHOT_KEY, snapshot);
}

// A plain-text marker, or the empty text.
export function readMarker(key: string): string {
  return readText(key) ?? "";
}

export function writeMarker(key: string, value: string): boolean {
  return writeText(key, value);
}
