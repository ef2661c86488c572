import { describe, expect, it } from "vitest";
import { aMatch } from "../../testing/matches";
import { cardChanges, currentBuildHash, deckBuilds } from "./builds";

const at = (n: number) => Date.UTC(2026, 5, 1) + n * 3_600_000;

describe("deck builds", () => {
  const a1 = aMatch({ startedAt: at(1), endedAt: at(1) + 600_000, deckHash: "A", deckMain: [1, 1, 2], deckSide: [9] });
  const b = aMatch({ startedAt: at(2), endedAt: at(2) + 600_000, deckHash: "B", deckMain: [1, 2, 2] });
  const a2 = aMatch({ startedAt: at(3), endedAt: at(3) + 600_000, deckHash: "A", deckMain: [7] });
  const loose = aMatch({ startedAt: at(4), endedAt: at(4) + 600_000 });

  it("keeps the order of first appearance and the first stored lists; the newest match's build is current", () => {
    const builds = deckBuilds([loose, a2, b, a1]);
    expect(builds.map((x) => [x.hash, x.matches.length, x.main])).toEqual([
      ["A", 2, [1, 1, 2]],
      ["B", 1, [1, 2, 2]],
    ]);
    expect(builds[0]).toMatchObject({ firstAt: at(1), lastAt: at(3) + 600_000, side: [9], fromCloud: false });
    // Played on A, then B, then A again: A is the current build although B appeared last.
    expect(currentBuildHash([loose, a2, b, a1])).toBe("A");
    expect(currentBuildHash([b, a1])).toBe("B");
    expect(deckBuilds([loose])).toEqual([]);
    expect(currentBuildHash([loose])).toBeNull();
  });

  it("takes a build's lists from the cloud lists when it has none, marked restored", () => {
    const bare = aMatch({ deckHash: "C" });
    const [built] = deckBuilds([bare], new Map([["C", { main: [5, 5], side: [] }]]));
    expect(built).toMatchObject({ main: [5, 5], side: [], fromCloud: true });
    expect(deckBuilds([bare], new Map([["C", { main: [], side: [] }]]))[0].main).toBeNull();
  });

  it("lists the card changes, largest first, then by id", () => {
    expect(cardChanges([1, 1, 2, 3], [1, 2, 2, 2, 4])).toEqual([
      { id: 2, change: 2 },
      { id: 4, change: 1 },
      { id: 1, change: -1 },
      { id: 3, change: -1 },
    ]);
    expect(cardChanges([1, 2], [2, 1])).toEqual([]);
  });
});
