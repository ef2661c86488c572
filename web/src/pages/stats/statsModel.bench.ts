import { bench, describe } from "vitest";
import { generatedHistory } from "../../testing/matches";
import { sortMatches, statsModel } from "./statsModel";

const history = generatedHistory(50_000);
const now = Date.UTC(2026, 11, 1, 12);
const runs = new Map([["deck-3", Date.UTC(2026, 10, 20)]]);
// Fresh record copies, made before timing: the first sight of a list, with no per-record memo yet.
const unseen = Array.from({ length: 12 }, () => history.map((m) => ({ ...m })));
let next = 0;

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
  bench("match history sorted by opponent", () => {
    sortMatches(history, "opponent", "asc");
  });
});
