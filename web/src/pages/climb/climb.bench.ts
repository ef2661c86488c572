// The Climb page's model over a long history: 50,000 matches across seasons, the first sight of the
// list (no per-record memo yet) and the page's default filter.
import { bench, describe } from "vitest";
import { generatedHistory } from "../../testing/matches";
import { chartGeometry, nearestPointIndex } from "./rankChart";
import { climbModel, seasonSummaries } from "./climbModel";

const history = generatedHistory(50_000);
const now = Date.UTC(2026, 11, 1, 12);
const unseen = Array.from({ length: 8 }, () => history.map((m) => ({ ...m })));
let next = 0;
const summaries = seasonSummaries(history);
const allTime = climbModel(history, "all", now, summaries);
const chart5000 = chartGeometry(allTime.samples.slice(-5000));

describe("Climb over 50,000 matches", () => {
  bench("page model with its season summaries, first sight, all time", () => {
    const list = unseen[next++ % unseen.length];
    climbModel(list, "all", now);
  });
  bench("page model, this season", () => {
    climbModel(history, null, now, summaries);
  });
  bench("chart geometry of 5,000 samples", () => {
    chartGeometry(allTime.samples.slice(-5000));
  });
  bench("hover: nearest of 5,000 points", () => {
    nearestPointIndex(chart5000.points, Math.random() * 680);
  });
});
