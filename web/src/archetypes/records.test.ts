import { describe, expect, it } from "vitest";
import { recordCandidates, recordResolver } from "./fixtures.test-helpers";
import { aMatch } from "../testing/matches";
import type { TrackedMatch } from "../tracker/types";
import { archetypeRecords, archetypeSplits, seenCardIds } from "./records";

const resolve = recordResolver;
const candidates = recordCandidates;

const AZ = [10, 11, 12];
const RK = [20, 21];
const RED = [1, 2, 3, 4];

function match(endedAt: number, result: string, seen: number[], games: [number?, boolean?][] = [], eventId = "Ladder"): TrackedMatch {
  return aMatch({
    endedAt,
    result,
    myTeamId: 1,
    opponentSeen: seen,
    eventId,
    games: games.map(([winningTeamId, onPlay]) => ({ winningTeamId, onPlay })),
  });
}

describe("archetype records", () => {
  const matches = [
    match(5, "win", AZ),
    match(1, "loss", AZ),
    match(3, "win", RK),
    match(4, "draw", AZ),
    match(2, "win", AZ),
    match(6, "loss", RED),
    match(7, "unknown", RK),
    match(8, "win", []),
  ];

  it("groups decided matches by inferred archetype, most games first, with form oldest to newest", () => {
    const rows = archetypeRecords(matches, resolve, candidates);
    expect(rows).toEqual([
      { archetype: "Azorius Control", deckId: "std-azorius", wins: 2, losses: 1, games: 3, winrate: 2 / 3, sample: 3, form: "LWW", guessed: 0 },
      { archetype: "Rakdos Midrange", deckId: "std-rakdos", wins: 1, losses: 0, games: 1, winrate: 1, sample: 1, form: "W", guessed: 0 },
      { archetype: "Mono-Red Aggro", deckId: "", wins: 0, losses: 1, games: 1, winrate: 0, sample: 1, form: "L", guessed: 0 },
    ]);
  });

  it("keeps groups of at least minGames and the last formWindow results", () => {
    const rows = archetypeRecords(matches, resolve, candidates, { minGames: 2, formWindow: 2 });
    expect(rows.map((r) => [r.archetype, r.form])).toEqual([["Azorius Control", "WW"]]);
  });

  it("names each match from its own format's lists when told the format", () => {
    const seen = [20, 22];
    const pioneer = [match(1, "win", seen, [], "Explorer_Ladder"), match(2, "win", seen, [], "Historic_Ladder")];
    const formatOf = (m: TrackedMatch) =>
      m.eventId?.includes("Explorer") ? "pioneer" : m.eventId?.includes("Historic") ? null : "standard";
    const rows = archetypeRecords(pioneer, resolve, candidates, { formatOf });
    // The Historic match has too few non-land cards for the fallback, so only the Pioneer one counts.
    expect(rows.map((r) => r.archetype)).toEqual(["Rakdos Sacrifice"]);
    expect(archetypeRecords(pioneer, resolve, candidates).map((r) => r.games)).toEqual([2]);
  });
});

describe("archetype splits", () => {
  it("feeds every decided game into game 1 or post-board and play or draw", () => {
    const rows = archetypeSplits(
      [
        match(1, "win", AZ, [[1, true], [2, false], [1, undefined]]),
        match(2, "loss", AZ, [[2, false], [undefined, true]]),
        match(3, "win", RK, [[1]]),
      ],
      resolve,
      candidates,
    );
    expect(rows[0]).toEqual({
      archetype: "Azorius Control",
      deckId: "std-azorius",
      wins: 1,
      losses: 1,
      rate: 0.5,
      g1: { wins: 1, games: 2, rate: 0.5 },
      post: { wins: 1, games: 2, rate: 0.5 },
      play: { wins: 1, games: 1, rate: 1 },
      draw: { wins: 0, games: 2, rate: 0 },
      form: "WL",
      guessed: 0,
    });
    expect(rows[1]).toMatchObject({ archetype: "Rakdos Midrange", rate: 1, play: { games: 0, rate: null } });
  });

  it("is empty without candidates and sorts ties by rate, then name", () => {
    expect(archetypeSplits([match(1, "win", AZ)], resolve, [])).toEqual([]);
    const rows = archetypeSplits([match(1, "loss", AZ), match(2, "win", RK), match(3, "win", RED)], resolve, candidates);
    expect(rows.map((r) => r.archetype)).toEqual(["Mono-Red Aggro", "Rakdos Midrange", "Azorius Control"]);
  });
});

describe("seen card ids", () => {
  it("collects each opponent card id once across matches", () => {
    const matches = [match(1, "win", [3, 1, 1]), match(2, "loss", [1, 2]), { result: "win" } as TrackedMatch];
    expect(seenCardIds(matches)).toEqual([3, 1, 2]);
  });
});

describe("records of names the pages give", () => {
  const named = (archetype: string, deckId: string, guess: boolean) => ({ archetype, deckId, guess });
  it("groups by the given names, counts the guesses, and takes a deck from any read of the name", () => {
    const names = new Map<TrackedMatch, ReturnType<typeof named> | null>();
    const list = [
      [named("Izzet Aggro", "", true), "win"],
      [named("Izzet Aggro", "std-izzet", false), "loss"],
      [null, "win"],
      [named("Azorius Control", "std-azorius", true), "win"],
    ].map(([name, result], i) => {
      const m = aMatch({ endedAt: 1000 + i, result: result as string });
      names.set(m, name as ReturnType<typeof named> | null);
      return m;
    });
    const rows = archetypeRecords(list, () => null, [], { nameOf: (m) => names.get(m) });
    expect(rows.map((r) => [r.archetype, r.deckId, r.wins, r.losses, r.guessed])).toEqual([
      ["Izzet Aggro", "std-izzet", 1, 1, 1],
      ["Azorius Control", "std-azorius", 1, 0, 1],
    ]);
    // The splits take the same names, with no candidates needed.
    const splits = archetypeSplits(list, () => null, [], { nameOf: (m) => names.get(m) });
    expect(splits.map((r) => [r.archetype, r.deckId, r.wins, r.losses, r.guessed])).toEqual([
      ["Izzet Aggro", "std-izzet", 1, 1, 1],
      ["Azorius Control", "std-azorius", 1, 0, 1],
    ]);
  });

  it("counts two spellings under one key as one row, named as its first match names it", () => {
    const spelled = [
      { archetype: "Mono-Red Aggro", deckId: "", key: "standard-mono-red-aggro" },
      { archetype: "Mono Red Aggro", deckId: "std-red", key: "standard-mono-red-aggro", guess: true },
      { archetype: "Mono-Red Aggro", deckId: "", key: "\u0000Mono-Red Aggro" },
    ];
    const list = spelled.map((_, i) => aMatch({ endedAt: 1000 + i, result: "win" }));
    const nameOf = (m: TrackedMatch) => spelled[list.indexOf(m)];
    for (const rows of [archetypeRecords(list, () => null, [], { nameOf }), archetypeSplits(list, () => null, [], { nameOf })]) {
      expect(rows.map((r) => [r.archetype, r.deckId, r.wins, r.guessed])).toEqual([
        ["Mono-Red Aggro", "std-red", 2, 1],
        ["Mono-Red Aggro", "", 1, 0],
      ]);
    }
  });
});
