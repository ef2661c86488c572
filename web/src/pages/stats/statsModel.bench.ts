import { bench, describe } from "vitest";
import { generatedHistory } from "../../testing/matches";
import { prepareStatsFolds, statsModelOf } from "./statsFold";
import { sortMatches, statsModel } from "./statsModel";

const history = generatedHistory(50_000);
const now = Date.UTC(2026, 11, 1, 12);
const runs = new Map([["deck-3", Date.UTC(2026, 10, 20)]]);
// Fresh record copies, made before timing: the first sight of a list, with no per-record memo yet.
const unseen = Array.from({ length: 12 }, () => history.map((m) => ({ ...m })));
let next = 0;
// The folded model keeps what it folded per list: a first sight needs a list never asked before, one
// per run of the bench.
const FIRST_SIGHTS = 5;
const firstSight = { iterations: FIRST_SIGHTS, warmupIterations: 0, time: 0, warmupTime: 0 };
const neverAsked = (n: number) => Array.from({ length: n }, () => history.map((m) => ({ ...m })));
const unseenDefault = neverAsked(FIRST_SIGHTS + 3);
const unseenAll = neverAsked(FIRST_SIGHTS + 3);
// Each list gains one newer match at the head of the one before, as the history hands them on.
let grown = history.slice();
let serial = 0;

describe("My Stats over 50,000 matches", () => {
  bench("page model, first sight, all time", () => {
    statsModel({ matches: unseen[next++ % unseen.length], runs, timeFilter: "all", queueFilter: null, now });
  });
  bench("page model, default filters (this season)", () => {
    statsModel({ matches: history, runs, timeFilter: null, queueFilter: null, now });
  });
  bench("page model, all time", () => {
    statsModel({ matches: history, runs, timeFilter: "all", queueFilter: null, now });
  });
  bench(
    "folded page model, first sight, default filters",
    () => {
      statsModelOf({ matches: unseenDefault.pop()!, runs, timeFilter: null, queueFilter: null, now });
    },
    firstSight,
  );
  bench(
    "folded page model, first sight, all time",
    () => {
      statsModelOf({ matches: unseenAll.pop()!, runs, timeFilter: "all", queueFilter: null, now });
    },
    firstSight,
  );
  bench("folded page model, all time prepared, then asked", () => {
    const list = unseen[next++ % unseen.length];
    statsModelOf({ matches: list, runs, timeFilter: null, queueFilter: null, now });
    while (prepareStatsFolds(list, runs, 5000));
    statsModelOf({ matches: list, runs, timeFilter: "all", queueFilter: null, now });
  });
  bench("folded page model, a new match at the head, all time", () => {
    // A match's end later than every other, on a list the page has folded already.
    const head = { ...history[0], matchId: `new-${serial}`, endedAt: history[0].endedAt + ++serial };
    grown = [head, ...grown];
    statsModelOf({ matches: grown, runs, timeFilter: "all", queueFilter: null, now });
  });
  bench("match history sorted by opponent", () => {
    sortMatches(history, "opponent", "asc");
  });
});
