// The overlay's work per live update at tournament size: a 75-card library and 15-card sideboard
// grouped with their chances, the post-match summary over a 5,000-match history, and what a new match
// costs the overlay over a 50,000-match one: its season, session and deck records and the summary.
import { bench, describe } from "vitest";
import { translateIn } from "../i18n";
import { trackerRecordsSeam } from "./services";
import { libraryDenominator, readLiveMatch } from "./liveMatch";
import { drawChance, groupLibrary, libraryLandChance } from "./overlayModel";
import { gamesOnDeck, seasonRecord, sessionRecord } from "./overlayRecords";
import { buildSummary } from "./postMatchSummary";
import type { CardMeta, HistoryMatch } from "./seams";

const NOW = Date.now();
const meta = new Map<number, CardMeta>();
for (let id = 1; id <= 120; id++)
  meta.set(id, { name: `Card ${id}`, typeLine: id % 3 === 0 ? "Land" : id % 3 === 1 ? "Creature — Elf" : "Instant", isLand: id % 3 === 0, cmc: id % 6, manaCost: "{1}{G}" });
const library = Array.from({ length: 25 }, (_, i) => ({ grpId: i + 1, remaining: 3, total: 3 }));
const sideboard = Array.from({ length: 15 }, (_, i) => ({ grpId: 60 + i, remaining: 1, total: 1 }));
const payload = {
  matchId: "live",
  phase: "ended",
  startedAt: NOW - 600_000,
  eventId: "Ladder",
  bestOf: 3,
  deckId: "d1",
  result: "win",
  rankNow: "Gold 1",
  library,
  libraryTotal: 75,
  sideboard,
  sideboardTotal: 15,
  opponentSeen: Array.from({ length: 40 }, (_, i) => 200 + (i % 30)),
};
const history: HistoryMatch[] = Array.from({ length: 5000 }, (_, i) => ({
  matchId: `m${i}`,
  startedAt: NOW - (5000 - i) * 1_200_000,
  endedAt: NOW - (5000 - i) * 1_200_000 + 600_000,
  eventId: i % 4 === 0 ? "Play" : "Ladder",
  result: i % 3 === 0 ? "loss" : "win",
  deckId: i % 5 === 0 ? "d2" : "d1",
  myRank: `Gold ${1 + (i % 4)}`,
}));

const longHistory: HistoryMatch[] = Array.from({ length: 50_000 }, (_, i) => ({
  matchId: `l${i}`,
  startedAt: NOW - (i + 1) * 700_000 - 600_000,
  endedAt: NOW - (i + 1) * 700_000,
  eventId: i % 4 === 0 ? "Play" : "Ladder",
  result: i % 3 === 0 ? "loss" : "win",
  deckId: `d${i % 30}`,
  myRank: `Gold ${1 + (i % 4)}`,
}));
let grown = longHistory;
let serial = 0;

describe("overlay per update", () => {
  bench("read, group and chance a 75-card library", () => {
    const live = readLiveMatch(payload, NOW)!;
    const total = libraryDenominator(live);
    for (const g of groupLibrary(live.library, (id) => meta.get(id))) for (const r of g.rows) drawChance(r.remaining, total);
    libraryLandChance(live.library, total, (id) => meta.get(id));
    groupLibrary(live.sideboard, (id) => meta.get(id));
  });

  bench("post-match summary over 5,000 matches", () => {
    buildSummary(readLiveMatch(payload, NOW)!, history, NOW, trackerRecordsSeam, (key, values) => translateIn("en", key, values));
  });

  bench("a new match over 50,000 matches: records and summary", () => {
    serial += 1;
    grown = [{ ...longHistory[0], matchId: `new-${serial}`, startedAt: NOW + serial, endedAt: NOW + serial + 1, deckId: "d1" }, ...grown];
    const at = NOW + serial + 2;
    const deck = { deckId: "d1" };
    seasonRecord(grown, deck, at, trackerRecordsSeam);
    sessionRecord(grown, at, trackerRecordsSeam);
    gamesOnDeck(grown, deck, trackerRecordsSeam);
    buildSummary({ ...readLiveMatch(payload, NOW)!, deckId: "d1" }, grown, at, trackerRecordsSeam, (key, values) => translateIn("en", key, values));
  });
});
