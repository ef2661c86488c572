import { describe, expect, it } from "vitest";
import { applyMatchChanges } from "../tracker/historyChanges";
import { matchesOnDeck, seasonRecord, sessionRecord, sessionStart, onSameDeck } from "./overlayRecords";
import type { HistoryMatch, RecordsSeam } from "./seams";
import { trackerRecordsSeam } from "./services";

const HOUR = 3_600_000;
const NOW = new Date(2026, 6, 15, 20, 0).getTime();
const m = (id: string, endedAt: number, result: string, deck: Partial<HistoryMatch> = { deckId: "d1" }): HistoryMatch => ({
  matchId: id,
  startedAt: endedAt - 600_000,
  endedAt,
  eventId: "Ladder",
  result,
  ...deck,
});

describe("the current play session", () => {
  it("has not begun when the newest match ended more than three hours ago", () => {
    const history = [m("a", NOW - 2 * 24 * HOUR, "win"), m("b", NOW - 2 * 24 * HOUR + HOUR, "loss")];
    expect(trackerRecordsSeam.sessionPeriod(history, NOW)).toBeDefined();
    expect(sessionStart(history, NOW, trackerRecordsSeam)).toBeUndefined();
    expect(sessionRecord(history, NOW, trackerRecordsSeam)).toEqual({ wins: 0, losses: 0, wr: undefined });
  });

  it("runs from the first match joined by gaps of at most three hours", () => {
    const history = [m("old", NOW - 10 * HOUR, "win"), m("a", NOW - 5 * HOUR, "win"), m("b", NOW - 3 * HOUR, "loss"), m("c", NOW - HOUR, "win")];
    expect(sessionStart(history, NOW, trackerRecordsSeam)).toBe(NOW - 5 * HOUR - 600_000);
    expect(sessionRecord(history, NOW, trackerRecordsSeam)).toEqual({ wins: 2, losses: 1, wr: 67 });
  });
});

describe("records on the live deck", () => {
  it("matches by deck key or by equal deck hashes", () => {
    const records: RecordsSeam = trackerRecordsSeam;
    expect(onSameDeck({ deckId: "d1" }, { deckId: "d1" }, records)).toBe(true);
    expect(onSameDeck({ deckId: "d2", deckHash: "h" }, { deckId: "d1", deckHash: "h" }, records)).toBe(true);
    expect(onSameDeck({ deckName: "Mice" }, { deckId: "d1", deckName: "Mice" }, records)).toBe(false);
  });

  it("counts this calendar month's wins and losses only", () => {
    const lastMonth = new Date(2026, 5, 30, 12).getTime();
    const history = [m("a", NOW - HOUR, "win"), m("b", NOW - 2 * HOUR, "loss"), m("c", NOW - 3 * HOUR, "draw"), m("d", lastMonth, "win"), m("e", NOW, "win", { deckId: "d2" })];
    expect(seasonRecord(history, { deckId: "d1" }, NOW, trackerRecordsSeam)).toEqual({ wins: 1, losses: 1, wr: 50 });
  });
});

describe("a deck's matches over a list that grew by a match", () => {
  // Newest start first, as the held history is; two matches on d1 end at the same time.
  const held = () => [m("c", NOW - HOUR, "win"), m("b", NOW - 2 * HOUR, "loss", { deckId: "d2" }), m("a", NOW - 3 * HOUR, "win"), m("t", NOW - 3 * HOUR, "loss")];
  const ids = (list: readonly HistoryMatch[]) => list.map((x) => x.matchId);
  it.each([
    ["a new match on the deck", [m("n", NOW, "win")]],
    ["a new match on another deck", [m("n", NOW, "win", { deckId: "d2" })]],
    ["a match from the log's backlog, older than the others", [m("n", NOW - 30 * HOUR, "loss")]],
    ["a match that ends with two held ones, after them in the list", [m("n", NOW - 3 * HOUR, "win")]],
    ["a match that ends with two held ones, before them in the list", [{ ...m("n", NOW - 3 * HOUR, "win"), startedAt: NOW - 3 * HOUR - 60_000 }]],
    ["two new matches at once", [m("n", NOW, "win"), m("o", NOW - 90 * 60_000, "loss")]],
  ])("%s: the same as a whole pass", (_name, added) => {
    const before = held();
    expect(ids(matchesOnDeck(before, { deckId: "d1" }, trackerRecordsSeam))).toEqual(["a", "t", "c"]);
    const grown = applyMatchChanges(before, { added, updated: [], removed: [] }) as HistoryMatch[];
    const whole = [...grown].filter((x) => x.deckId === "d1").sort((x, y) => x.endedAt - y.endedAt);
    expect(ids(matchesOnDeck(grown, { deckId: "d1" }, trackerRecordsSeam))).toEqual(ids(whole));
  });
});
