// The live match as the tracker publishes it, read at the boundary: anything of another shape is
// dropped or repaired here so the pages never meet a string for a number, a negative count or a
// remaining count above its total.
import { isTrackedMatch, type LiveCardCount, type LiveMatch as PublishedLiveMatch } from "../tracker/types";
import type { HistoryMatch } from "./seams";

export type LivePhase = "playing" | "ended" | "idle";

export type { LiveCardCount };

// The published live match with its phase known and its lists always present.
export interface LiveMatch
  extends Omit<PublishedLiveMatch, "phase" | "library" | "sideboard" | "opponentSeen" | "opponentBasics"> {
  phase: LivePhase;
  library: LiveCardCount[];
  sideboard: LiveCardCount[];
  opponentSeen: number[];
  opponentBasics: string[];
}

const U32_MAX = 0xffffffff;
const MAX_LIST = 2000;
const MAX_TEXT = 200;
// Controls that reorder text (embeddings, overrides, isolates, marks) and other invisible controls.
const CONTROLS = /[\u0000-\u001f\u007f\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === "object" && !Array.isArray(v);

// A non-negative whole number that fits 32 bits, else undefined.
export function countOf(v: unknown): number | undefined {
  return typeof v === "number" && Number.isInteger(v) && v >= 0 && v <= U32_MAX ? v : undefined;
}

// A time stamp in Unix milliseconds, else undefined.
function timeOf(v: unknown): number | undefined {
  return typeof v === "number" && Number.isInteger(v) && v >= 0 && v <= Number.MAX_SAFE_INTEGER ? v : undefined;
}

// A text for display: control and direction characters removed, cut to `max` characters ("…" the
// last of them). Characters are counted whole, so a cut never leaves half of one outside the basic
// plane (an emoji, a rare ideograph) behind.
export function plainText(v: unknown, max = MAX_TEXT): string | undefined {
  if (typeof v !== "string") return undefined;
  const clean = v.replace(CONTROLS, "");
  if (clean.length <= max) return clean;
  const chars = [...clean];
  return chars.length > max ? `${chars.slice(0, max - 1).join("")}…` : clean;
}

// Card counts of a live list: malformed entries dropped, copies of one id merged, remaining held to total.
function cardCounts(v: unknown): LiveCardCount[] {
  if (!Array.isArray(v)) return [];
  const byId = new Map<number, LiveCardCount>();
  for (const entry of v.slice(0, MAX_LIST)) {
    if (!isRecord(entry)) continue;
    const grpId = countOf(entry.grpId);
    const remaining = countOf(entry.remaining);
    const total = countOf(entry.total);
    if (grpId === undefined || remaining === undefined || total === undefined) continue;
    const prior = byId.get(grpId);
    const next = prior
      ? { grpId, remaining: prior.remaining + remaining, total: prior.total + total }
      : { grpId, remaining, total };
    next.remaining = Math.min(next.remaining, next.total);
    byId.set(grpId, next);
  }
  return [...byId.values()].sort((a, b) => b.remaining - a.remaining || a.grpId - b.grpId);
}

function ids(v: unknown): number[] {
  if (!Array.isArray(v)) return [];
  const out: number[] = [];
  for (const x of v.slice(0, MAX_LIST)) {
    const id = countOf(x);
    if (id !== undefined) out.push(id);
  }
  return out.sort((a, b) => a - b);
}

function texts(v: unknown): string[] {
  if (!Array.isArray(v)) return [];
  const out: string[] = [];
  for (const x of v.slice(0, 16)) {
    const s = plainText(x);
    if (s) out.push(s);
  }
  return out.sort();
}

// The live match in a payload or command answer; null for null and for anything that is not one.
export function readLiveMatch(value: unknown, now: number = Date.now()): LiveMatch | null {
  if (!isRecord(value)) return null;
  const phase = value.phase;
  if (phase !== "playing" && phase !== "ended" && phase !== "idle") return null;
  const matchId = typeof value.matchId === "string" ? value.matchId : "";
  const started = timeOf(value.startedAt) ?? now;
  const bestOf = countOf(value.bestOf);
  const live: LiveMatch = {
    matchId,
    phase,
    startedAt: Math.min(started, now),
    eventId: plainText(value.eventId) || "Unknown",
    bestOf: bestOf && bestOf <= 255 ? bestOf : 1,
    library: cardCounts(value.library),
    sideboard: cardCounts(value.sideboard),
    opponentSeen: ids(value.opponentSeen),
    opponentBasics: texts(value.opponentBasics),
  };
  for (const key of ["opponentName", "opponentPlatform", "myPlayerName", "myRank", "rankNow", "deckName", "deckId", "deckHash", "result"] as const) {
    const text = plainText(value[key]);
    if (text !== undefined) live[key] = text;
  }
  const libraryTotal = countOf(value.libraryTotal);
  if (libraryTotal !== undefined) live.libraryTotal = libraryTotal;
  const sideboardTotal = countOf(value.sideboardTotal);
  if (sideboardTotal !== undefined) live.sideboardTotal = sideboardTotal;
  const turn = countOf(value.turn);
  if (turn !== undefined) live.turn = turn;
  const mulligans = countOf(value.mulligans);
  if (mulligans !== undefined) live.mulligans = mulligans;
  if (typeof value.onPlay === "boolean") live.onPlay = value.onPlay;
  return live;
}

// The copies the next-card chance divides by: the reported total, or the rows' sum when the total is
// missing or smaller than the rows (a chance never goes above 100%). Cards put on the bottom after a
// mulligan are still counted: the tracker does not learn where they went.
export function libraryDenominator(live: Pick<LiveMatch, "library" | "libraryTotal">): number {
  const rows = live.library.reduce((sum, row) => sum + row.remaining, 0);
  const total = live.libraryTotal;
  return total !== undefined && total >= rows ? total : rows;
}

// The recorded matches in a `tracker_matches` answer; entries of another shape are left out.
export function readHistory(value: unknown): HistoryMatch[] {
  if (!Array.isArray(value)) return [];
  const out: HistoryMatch[] = [];
  for (const entry of value) {
    if (!isRecord(entry) || typeof entry.matchId !== "string") continue;
    const startedAt = timeOf(entry.startedAt) ?? 0;
    const endedAt = timeOf(entry.endedAt) ?? 0;
    const m: HistoryMatch = {
      matchId: entry.matchId,
      startedAt,
      endedAt,
      eventId: typeof entry.eventId === "string" ? entry.eventId : "Unknown",
      result: typeof entry.result === "string" ? entry.result : "unknown",
    };
    // Games count only from a line that is a whole match record; another keeps its result alone.
    if (isTrackedMatch(entry)) {
      m.bestOf = entry.bestOf;
      m.myTeamId = entry.myTeamId;
      m.games = entry.games;
    }
    for (const key of ["deckId", "deckName", "deckHash", "myRank", "opponentName"] as const) {
      if (typeof entry[key] === "string") m[key] = entry[key] as string;
    }
    const season = countOf(entry.seasonOrdinal);
    if (season !== undefined) m.seasonOrdinal = season;
    if (Array.isArray(entry.opponentSeen)) m.opponentSeen = ids(entry.opponentSeen);
    if (Array.isArray(entry.opponentBasics)) m.opponentBasics = texts(entry.opponentBasics);
    out.push(m);
  }
  return out;
}
