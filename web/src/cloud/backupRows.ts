// The private backup's rows: a match as the row the backend keeps, the row back as a restored match,
// and the bookkeeping of which matches are backed up and which restored ones this machine shows.
// A match is stored under its backup id, the pair hash of the user and the match id, never its own id;
// opponent names and cards never leave the machine.
import { filterRestoredByIds, mergeRestored } from "../tracker/trackerSlice";
import { pairHashOf } from "../tracker/slug";
import type { TrackedGame, TrackedMatch } from "../tracker/types";

export { mergeRestored };

export interface BackupRow {
  user_id: string;
  match_id: string;
  started_at: string;
  ended_at: string;
  event_id: string;
  best_of: 1 | 3;
  my_team_id: number;
  games: { winningTeamId: unknown; reason: unknown; onPlay: unknown; mulligans: unknown; firstLandTurn: unknown }[];
  result: "win" | "loss" | "draw" | "unknown";
  result_reason: string | null;
  deck_name: string | null;
  deck_id: string | null;
  deck_hash: string | null;
  my_rank: string | null;
  season_ordinal: number | null;
  deck_main: number[] | null;
  deck_side: number[] | null;
}

// The 16 columns read back (the user id is the reader's own).
export const BACKUP_COLUMNS =
  "match_id,started_at,ended_at,event_id,best_of,my_team_id,games,result,result_reason,deck_name,deck_id,deck_hash,my_rank,season_ordinal,deck_main,deck_side";

// The backup ids made in this page, by user and then match id: a sync compares every match each time,
// and a match's backup id never changes. Keyed in two steps, so a look-up builds no key text.
const made = new Map<string, Map<string, string>>();
let remembered = 0;
const MOST_REMEMBERED = 200_000;

export function backupIdOf(userId: string, matchId: string): string {
  let mine = made.get(userId);
  let id = mine?.get(matchId);
  if (id !== undefined) return id;
  if (remembered >= MOST_REMEMBERED) {
    made.clear();
    remembered = 0;
    mine = undefined;
  }
  if (!mine) made.set(userId, (mine = new Map()));
  id = pairHashOf(userId, matchId);
  mine.set(matchId, id);
  remembered += 1;
  return id;
}

export const backupId = async (userId: string, matchId: string): Promise<string> => backupIdOf(userId, matchId);

// Match id → backup id for every match.
export async function backupIdsFor(userId: string, matches: readonly TrackedMatch[]): Promise<Map<string, string>> {
  return new Map(matches.map((m) => [m.matchId, backupIdOf(userId, m.matchId)]));
}

const positive = (x: unknown): x is number => typeof x === "number" && Number.isFinite(x) && x > 0;
const iso = (ms: number) => new Date(ms).toISOString();
const textOrNull = (x: unknown): string | null => (typeof x === "string" ? x : null);
const resultOf = (x: unknown): BackupRow["result"] => (x === "win" || x === "loss" || x === "draw" ? x : "unknown");

export function toBackupRow(userId: string, match: TrackedMatch, id: string): BackupRow | null {
  if (typeof match.matchId !== "string" || match.matchId.trim() === "" || !id || !positive(match.startedAt)) return null;
  const started = iso(match.startedAt);
  return {
    user_id: userId,
    match_id: id,
    started_at: started,
    ended_at: positive(match.endedAt) ? iso(match.endedAt) : started,
    event_id: typeof match.eventId === "string" ? match.eventId : "",
    best_of: match.bestOf === 3 ? 3 : 1,
    my_team_id: typeof match.myTeamId === "number" && Number.isFinite(match.myTeamId) ? match.myTeamId : 0,
    games: (Array.isArray(match.games) ? match.games : []).map((g) => ({
      winningTeamId: g.winningTeamId ?? null,
      reason: g.reason ?? null,
      onPlay: g.onPlay ?? null,
      mulligans: g.mulligans ?? null,
      firstLandTurn: g.firstLandTurn ?? null,
    })),
    result: resultOf(match.result),
    result_reason: textOrNull(match.resultReason),
    deck_name: textOrNull(match.deckName),
    deck_id: textOrNull(match.deckId),
    deck_hash: textOrNull(match.deckHash),
    my_rank: textOrNull(match.myRank),
    season_ordinal: typeof match.seasonOrdinal === "number" && Number.isFinite(match.seasonOrdinal) ? match.seasonOrdinal : null,
    deck_main: Array.isArray(match.deckMain) ? match.deckMain : null,
    deck_side: Array.isArray(match.deckSide) ? match.deckSide : null,
  };
}

function parsedTime(x: unknown): number | null {
  if (typeof x !== "string" || x === "") return null;
  const ms = Date.parse(x);
  return Number.isFinite(ms) ? ms : null;
}

const nonEmpty = (x: unknown): string | undefined => (typeof x === "string" && x !== "" ? x : undefined);

function idList(x: unknown): number[] | undefined {
  if (!Array.isArray(x)) return undefined;
  const ids = x.filter((v): v is number => typeof v === "number" && Number.isFinite(v));
  return ids.length > 0 ? ids : undefined;
}

function gameOf(x: unknown): TrackedGame {
  const g: TrackedGame = {};
  if (!x || typeof x !== "object") return g;
  const o = x as Record<string, unknown>;
  const num = (v: unknown) => typeof v === "number" && Number.isFinite(v);
  if (num(o.winningTeamId)) g.winningTeamId = o.winningTeamId as number;
  if (typeof o.reason === "string") g.reason = o.reason;
  if (typeof o.onPlay === "boolean") g.onPlay = o.onPlay;
  if (num(o.mulligans)) g.mulligans = o.mulligans as number;
  if (num(o.firstLandTurn)) g.firstLandTurn = o.firstLandTurn as number;
  return g;
}

// A backed-up row as a match of the player's side only; null for a row without an id or a start.
export function fromBackupRow(row: unknown): TrackedMatch | null {
  if (!row || typeof row !== "object") return null;
  const r = row as Record<string, unknown>;
  if (typeof r.match_id !== "string" || r.match_id.trim() === "") return null;
  const startedAt = parsedTime(r.started_at);
  if (startedAt === null) return null;
  const match: TrackedMatch = {
    matchId: r.match_id,
    startedAt,
    endedAt: parsedTime(r.ended_at) ?? startedAt,
    eventId: typeof r.event_id === "string" ? r.event_id : "",
    bestOf: r.best_of === 3 ? 3 : 1,
    myTeamId: typeof r.my_team_id === "number" && Number.isFinite(r.my_team_id) ? r.my_team_id : 0,
    games: Array.isArray(r.games) ? r.games.map(gameOf) : [],
    result: resultOf(r.result),
  };
  const optional: [keyof TrackedMatch, unknown][] = [
    ["resultReason", nonEmpty(r.result_reason)],
    ["deckName", nonEmpty(r.deck_name)],
    ["deckId", nonEmpty(r.deck_id)],
    ["deckHash", nonEmpty(r.deck_hash)],
    ["myRank", nonEmpty(r.my_rank)],
    ["seasonOrdinal", typeof r.season_ordinal === "number" && Number.isFinite(r.season_ordinal) ? r.season_ordinal : undefined],
    ["deckMain", idList(r.deck_main)],
    ["deckSide", idList(r.deck_side)],
  ];
  for (const [k, v] of optional) if (v !== undefined) (match as unknown as Record<string, unknown>)[k] = v;
  return match;
}

// The matches whose backup id is known and not yet among the uploaded ids. `ids` is a map from match id
// to backup id, or a look-up (a sync over a long history then builds no map of its own).
export function pendingBackup(
  matches: readonly TrackedMatch[],
  ids: ReadonlyMap<string, string> | ((matchId: string) => string | undefined),
  uploaded: ReadonlySet<string>,
): TrackedMatch[] {
  const idOf = typeof ids === "function" ? ids : (matchId: string) => ids.get(matchId);
  return matches.filter((m) => {
    const id = idOf(m.matchId);
    return id !== undefined && !uploaded.has(id);
  });
}

// The restored matches that are neither a local match's backup nor excluded.
export const filterRestored = filterRestoredByIds;

export function restoredCount(local: readonly unknown[], merged: readonly unknown[]): number {
  return Math.max(0, merged.length - local.length);
}
