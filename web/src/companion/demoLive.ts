// Preview data for the overlay page in a plain browser (query key "demo").
import type { LiveCardCount, LiveMatch } from "./liveMatch";
import type { HistoryMatch } from "./seams";

export interface DemoOptions {
  ended?: boolean;
  bo3?: boolean;
  untracked?: boolean;
  fresh?: boolean;
  now?: number;
}

const row = (grpId: number, remaining: number, total: number): LiveCardCount => ({ grpId, remaining, total });

const LIBRARY: LiveCardCount[] = [
  row(105180, 12, 18), row(91674, 2, 4), row(82628, 3, 4), row(91668, 4, 4), row(91679, 3, 4), row(90492, 2, 4),
  row(92243, 3, 3), row(105037, 4, 4), row(105819, 3, 4), row(93792, 2, 4), row(95623, 3, 4),
];
const SIDEBOARD: LiveCardCount[] = [
  row(93601, 3, 3), row(90615, 2, 2), row(93788, 2, 2), row(105819, 2, 2), row(92243, 1, 1), row(90492, 2, 2), row(95623, 3, 3),
];

const sum = (rows: readonly LiveCardCount[]) => rows.reduce((s, r) => s + r.remaining, 0);
const byCount = (rows: readonly LiveCardCount[]) => [...rows].sort((a, b) => b.remaining - a.remaining || a.grpId - b.grpId);

// A sample live match: playing, or just ended with a win.
export function demoLiveMatch(options: DemoOptions = {}): LiveMatch {
  const now = options.now ?? Date.now();
  const eventId = options.untracked
    ? options.bo3 ? "Historic_Traditional_Ladder" : "Historic_Ladder"
    : options.bo3 ? "Traditional_Ladder" : "Ladder";
  const live: LiveMatch = {
    matchId: "demo-match",
    phase: "playing",
    startedAt: now - (6 * 60 + 12) * 1000,
    eventId,
    bestOf: options.bo3 ? 3 : 1,
    opponentName: "wraith",
    myPlayerName: "You",
    myRank: "Mythic 92.1%",
    deckName: "Mono-Red Mice",
    deckId: "demo-deck",
    deckHash: "demo-hash",
    library: byCount(LIBRARY),
    libraryTotal: sum(LIBRARY),
    sideboard: options.bo3 ? byCount(SIDEBOARD) : [],
    opponentSeen: [105175, 92125, 92117, 92218, 91611, 86758].sort((a, b) => a - b),
    opponentBasics: ["Island", "Mountain"],
    turn: 6,
    onPlay: true,
    mulligans: 1,
  };
  if (options.bo3) live.sideboardTotal = sum(SIDEBOARD);
  if (options.ended) {
    live.phase = "ended";
    live.result = "win";
    live.rankNow = "Mythic 92.6%";
    delete live.turn;
    live.library = [];
    live.libraryTotal = 0;
  }
  return live;
}

// A sample history on the demo deck: eight matches an hour apart (one with `fresh`).
export function demoMatches(options: DemoOptions = {}): HistoryMatch[] {
  const now = options.now ?? Date.now();
  const count = options.fresh ? 1 : 8;
  const out: HistoryMatch[] = [];
  for (let i = 0; i < count; i++) {
    const startedAt = now - (i + 1) * 3_600_000;
    out.push({
      matchId: i === 0 ? "demo-match" : `demo-past-${i}`,
      startedAt,
      endedAt: startedAt + 15 * 60_000,
      eventId: "Ladder",
      result: i % 3 === 1 ? "loss" : "win",
      deckId: "demo-deck",
      deckName: "Mono-Red Mice",
      deckHash: "demo-hash",
      myRank: `Mythic ${(92.1 - 0.22 * i).toFixed(1)}%`,
    });
  }
  return out;
}

function demoQuery(): URLSearchParams | undefined {
  const hash = typeof location === "undefined" ? "" : location.hash;
  const q = hash.indexOf("?");
  const params = new URLSearchParams(q >= 0 ? hash.slice(q + 1) : (location?.search ?? ""));
  return params.has("demo") ? params : undefined;
}

// The preview the page's address asks for ("#/overlay?demo&phase=ended&bo3"); nothing without "demo".
export function demoFromAddress(): { live: LiveMatch | null; history: HistoryMatch[] } {
  const q = demoQuery();
  if (!q) return { live: null, history: [] };
  const options = { ended: q.get("phase") === "ended", bo3: q.has("bo3"), untracked: q.has("untracked"), fresh: q.has("fresh") };
  return { live: demoLiveMatch(options), history: demoMatches(options) };
}
