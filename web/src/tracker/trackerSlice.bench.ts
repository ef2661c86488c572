import { bench, describe } from "vitest";
import { generatedHistory } from "../testing/matches";
import { sameMatches } from "./trackerSlice";

const held = generatedHistory(50_000);
// What the next `tracker_matches` answer looks like when nothing changed: equal records, new objects.
const answer = JSON.parse(JSON.stringify(held));

describe("a refresh with nothing new over 50,000 matches", () => {
  bench("answer compared with the held list", () => {
    sameMatches(held, answer);
  });
});
