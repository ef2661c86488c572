// The tracker's records as the native side writes them: history lines, event payloads and command
// answers all share these shapes.

export interface TrackedGame {
  winningTeamId?: number;
  reason?: string;
  onPlay?: boolean;
  mulligans?: number;
  firstLandTurn?: number;
}

export interface TrackedMatch {
  matchId: string;
  startedAt: number;
  endedAt: number;
  eventId: string;
  bestOf: number;
  opponentName?: string;
  opponentPlatform?: string;
  myTeamId: number;
  myPlayerName?: string;
  games: TrackedGame[];
  result: string;
  resultReason?: string;
  deckName?: string;
  deckId?: string;
  deckHash?: string;
  myRank?: string;
  deckMain?: number[];
  deckSide?: number[];
  seasonOrdinal?: number;
  opponentSeen?: number[];
  opponentBasics?: string[];
}

export interface TrackerStatus {
  logPath: string;
  logFound: boolean;
  detailedLogs: boolean | null;
  lastEventAt: number | null;
  matchesRecorded: number;
  parseErrors: number;
  localPlayer: string | null;
  backfillDone: boolean;
}

export interface LiveCardCount {
  grpId: number;
  remaining: number;
  total: number;
}

export interface LiveMatch {
  matchId: string;
  phase: "playing" | "ended" | string;
  startedAt: number;
  eventId: string;
  bestOf: number;
  opponentName?: string;
  opponentPlatform?: string;
  myPlayerName?: string;
  myRank?: string;
  rankNow?: string;
  deckName?: string;
  deckId?: string;
  deckHash?: string;
  result?: string;
  library?: LiveCardCount[];
  libraryTotal?: number;
  sideboard?: LiveCardCount[];
  sideboardTotal?: number;
  opponentSeen?: number[];
  opponentBasics?: string[];
  turn?: number;
  onPlay?: boolean;
  mulligans?: number;
}

export interface DeckExport {
  name: string;
  format: string;
  text: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const isCount = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v) && v >= 0;
const optional = (v: unknown, test: (x: unknown) => boolean) => v === undefined || v === null || test(v);
const isText = (v: unknown): v is string => typeof v === "string";
const isIdList = (v: unknown) => Array.isArray(v) && v.every(isCount);

function isGame(v: unknown): v is TrackedGame {
  if (!isObject(v)) return false;
  return (
    optional(v.winningTeamId, isCount) &&
    optional(v.reason, isText) &&
    optional(v.onPlay, (x) => typeof x === "boolean") &&
    optional(v.mulligans, isCount) &&
    optional(v.firstLandTurn, isCount)
  );
}

// Whether a value has the shape of a `TrackedMatch`: the required keys with their types, and every
// optional key absent, null or of its type. Event payloads of any other shape are ignored.
export function isTrackedMatch(v: unknown): v is TrackedMatch {
  if (!isObject(v)) return false;
  return (
    isText(v.matchId) &&
    isCount(v.startedAt) &&
    isCount(v.endedAt) &&
    isText(v.eventId) &&
    isCount(v.bestOf) &&
    isCount(v.myTeamId) &&
    Array.isArray(v.games) &&
    v.games.every(isGame) &&
    isText(v.result) &&
    optional(v.opponentName, isText) &&
    optional(v.opponentPlatform, isText) &&
    optional(v.myPlayerName, isText) &&
    optional(v.resultReason, isText) &&
    optional(v.deckName, isText) &&
    optional(v.deckId, isText) &&
    optional(v.deckHash, isText) &&
    optional(v.myRank, isText) &&
    optional(v.deckMain, isIdList) &&
    optional(v.deckSide, isIdList) &&
    optional(v.seasonOrdinal, isCount) &&
    optional(v.opponentSeen, isIdList) &&
    optional(v.opponentBasics, (x) => Array.isArray(x) && x.every(isText))
  );
}

// Whether a value has the shape of a `TrackerStatus` (every key present; optional ones may be null).
export function isTrackerStatus(v: unknown): v is TrackerStatus {
  if (!isObject(v)) return false;
  return (
    isText(v.logPath) &&
    typeof v.logFound === "boolean" &&
    (v.detailedLogs === null || typeof v.detailedLogs === "boolean") &&
    (v.lastEventAt === null || isCount(v.lastEventAt)) &&
    isCount(v.matchesRecorded) &&
    isCount(v.parseErrors) &&
    (v.localPlayer === null || isText(v.localPlayer)) &&
    typeof v.backfillDone === "boolean"
  );
}
