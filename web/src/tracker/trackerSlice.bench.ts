import { bench, describe } from "vitest";
import { generatedHistory } from "../testing/matches";
import { applyMatchChanges } from "./historyChanges";
import { sameMatches } from "./trackerSlice";

const held = generatedHistory(50_000);
// What the next `tracker_matches` answer looks like when nothing changed: equal records, new objects.
const answer = JSON.parse(JSON.stringify(held));

describe("a refresh with nothing new over 50,000 matches", () => {
  bench("answer compared with the held list", () => {
    sameMatches(held, answer);
  });
});

// What a new match costs the page now: one change answer applied to the held list, against reading
// the whole list again (the answer's text parsed, then compared with the held list).
const fresh = { ...held[0], matchId: "bench-fresh", startedAt: held[0].startedAt + 60_000, endedAt: held[0].endedAt + 60_000 };
const wholeText = JSON.stringify([fresh, ...held]);
describe("a new match over 50,000 matches", () => {
  bench("change answer applied", () => {
    applyMatchChanges(held, { added: [fresh], updated: [], removed: [] });
  });
  bench("whole list read again", () => {
    sameMatches(held, JSON.parse(wholeText));
  });
});
