// Match records for tests and benchmarks.
import type { TrackedGame, TrackedMatch, TrackerStatus } from "../tracker/types";

let serial = 0;

// A decided best-of-one win unless the fields say otherwise; ids are unique per call.
export function aMatch(fields: Partial<TrackedMatch> = {}): TrackedMatch {
  serial += 1;
  const endedAt = fields.endedAt ?? Date.UTC(2026, 5, 10, 12, 0, 0) + serial * 60_000;
  return {
    matchId: `m-${serial}`,
    startedAt: endedAt - 600_000,
    endedAt,
    eventId: "Ladder",
    bestOf: 1,
    myTeamId: 1,
    games: [{ winningTeamId: fields.result === "loss" ? 2 : 1, onPlay: true, mulligans: 0, firstLandTurn: 1 }],
    result: "win",
    ...fields,
  };
}

export const aGame = (fields: TrackedGame = {}): TrackedGame => ({ ...fields });

export function aStatus(fields: Partial<TrackerStatus> = {}): TrackerStatus {
  return {
    logPath: "/home/p/Player.log",
    logFound: true,
    detailedLogs: true,
    lastEventAt: 1_000,
    matchesRecorded: 0,
    parseErrors: 0,
    localPlayer: "Pilot",
    backfillDone: true,
    ...fields,
  };
}

// A history of `n` matches, newest `startedAt` first, over several decks, queues, seasons and results.
export function generatedHistory(n: number, newestEnd = Date.UTC(2026, 11, 1)): TrackedMatch[] {
  const out: TrackedMatch[] = [];
  const queues = ["Ladder", "Traditional_Ladder", "Play", "Historic_Ladder", "Traditional_Explorer_Ladder"];
  const ranks = ["Gold 2", "Gold 1", "Platinum 4", "Diamond 3", "Mythic 80%", "Mythic #900"];
  const results = ["win", "loss", "win", "loss", "win", "draw"];
  for (let i = 0; i < n; i += 1) {
    const endedAt = newestEnd - i * 1_800_000;
    const bestOf = i % 5 === 1 || i % 5 === 4 ? 3 : 1;
    const deck = i % 37;
    const games: TrackedGame[] = [];
    for (let g = 0; g < (bestOf === 3 ? 3 : 1); g += 1) {
      games.push({ winningTeamId: ((i + g) % 3) + 1 === 3 ? 2 : ((i + g) % 2) + 1, onPlay: (i + g) % 2 === 0, mulligans: i % 4 === 0 ? 1 : 0, firstLandTurn: (i % 4) + 1 });
    }
    out.push({
      matchId: `gen-${i}`,
      startedAt: endedAt - 900_000,
      endedAt,
      eventId: queues[i % queues.length],
      bestOf,
      opponentName: `Opponent ${i % 211}`,
      myTeamId: 1,
      games,
      result: results[i % results.length],
      deckName: `Deck ${deck}`,
      deckId: `deck-${deck}`,
      deckHash: `hash-${deck}`,
      myRank: ranks[i % ranks.length],
      deckMain: Array.from({ length: 60 }, (_, c) => 70_000 + deck * 10 + (c % 15)),
      opponentSeen: [80_001, 80_002, 80_002, 80_000 + (i % 50)].sort((a, b) => a - b),
    });
  }
  return out;
}
