import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { aMatch, generatedHistory } from "../../testing/matches";
import { queueLabel } from "../../tracker/queue";
import type { TrackedMatch } from "../../tracker/types";
import { deckSummaries, nextSort, DEFAULT_DECK_DIRECTION, sortDecks } from "./deckSummaries";
import { signatureCards } from "./signatureCards";
import {
  breakdownRows,
  deckComparison,
  effectiveTimeFilter,
  filterByTime,
  footerText,
  insightChips,
  recordPerQueue,
  sortMatches,
  type MatchSortKey,
  statsModel,
  todayTiles,
  trendPoints,
  TREND_MAX_POINTS,
} from "./statsModel";

const HOUR = 3_600_000;
const now = new Date(2026, 5, 15, 12, 0).getTime();
const ago = (h: number) => now - h * HOUR;
const results = (text: string, fields: Partial<TrackedMatch> = {}) =>
  [...text].map((c, i) => aMatch({ result: c === "W" ? "win" : c === "L" ? "loss" : "draw", endedAt: ago(text.length - i), ...fields }));
const newestFirst = (list: TrackedMatch[]) => [...list].sort((a, b) => b.endedAt - a.endedAt);

describe("filters", () => {
  it("keeps a match of 23 hours ago in the last 24 hours, but not in today's tile once before midnight", () => {
    const m = aMatch({ endedAt: ago(23), result: "win" });
    expect(filterByTime([m], "today", now)).toEqual([m]);
    expect(todayTiles([m], now)?.today.decided).toBe(0);
    expect(todayTiles([aMatch({ endedAt: ago(1) })], now)?.today.decided).toBe(1);
  });

  it("defaults to this season, or all time without a current-season match", () => {
    expect(effectiveTimeFilter(null, ["2026-06", "2026-05"], now)).toBe("2026-06");
    expect(effectiveTimeFilter(null, ["2026-05"], now)).toBe("all");
    expect(effectiveTimeFilter("today", ["2026-05"], now)).toBe("today");
  });

  it("hides matches before a fresh run from every panel but the story and the chips, and keeps the deck listed", () => {
    const old = results("LLLLL", { deckId: "run" });
    const other = results("WW", { deckId: "other" });
    const matches = newestFirst([...old, ...other]);
    const runs = new Map([["run", now]]);
    const model = statsModel({ matches, runs, timeFilter: "all", queueFilter: null, now });
    expect(model.hidden).toBe(5);
    expect(model.shown).toHaveLength(2);
    expect(model.story.record.losses).toBe(5);
    expect(model.insights.map((c) => c.label)).toContain("Cold deck");
    const runDeck = model.decks.find((d) => d.key === "run");
    expect(runDeck).toMatchObject({ runActive: true, matches: [] });
    expect(model.exportDecks.find((d) => d.key === "run")?.matches).toHaveLength(5);
    expect(footerText(0, model.hidden, false)).toBe("Matches are read from Arena's own log and stored only on this PC. 5 matches hidden by fresh runs.");
  });

  it("offers only the queues of the time filter and drops a queue filter that left", () => {
    const matches = newestFirst([aMatch({ eventId: "Play", endedAt: ago(1) }), aMatch({ eventId: "Ladder", endedAt: ago(2) })]);
    const model = statsModel({ matches, runs: new Map(), timeFilter: "all", queueFilter: "Brawl", now });
    expect(model.queues).toEqual(["Ladder", "Play"]);
    expect(model.queueFilter).toBeNull();
    expect(statsModel({ matches, runs: new Map(), timeFilter: "all", queueFilter: "Play", now }).shown).toHaveLength(1);
  });

  it("treats the empty deck key and __proto__ as decks", () => {
    const matches = [aMatch({ deckId: "" }), aMatch({ deckId: "__proto__" }), aMatch({ deckId: "constructor" })];
    const decks = deckSummaries(matches, new Map([["", 0]]));
    expect(decks.map((d) => [d.key, d.runActive])).toEqual([
      ["", true],
      ["__proto__", false],
      ["constructor", false],
    ]);
  });
});

describe("insight chips", () => {
  const labels = (list: TrackedMatch[]) => insightChips(list).map((c) => c.label);
  const gameOn = (onPlay: boolean, won: boolean) => aMatch({ result: won ? "win" : "loss", games: [{ winningTeamId: won ? 1 : 2, onPlay }] });

  it.each([
    ["four losses on a deck: a streak, no cold deck", "LLLL", ["4L streak"]],
    ["five losses on a deck", "WLLLLL".slice(1), ["Cold deck", "5L streak"]],
  ])("%s", (_name, text, expected) => {
    expect(labels(results(text, { deckId: "d" }))).toEqual(expected);
  });

  it("counts a loss streak across draws", () => {
    expect(labels(results("WWLLDLL"))).toContain("4L streak");
  });

  it.each([
    ["play ahead", [5, 5, 5, 0], "Play-skewed"],
    ["draw ahead", [5, 0, 5, 5], "Draw-skewed"],
    ["a small gap", [10, 5, 10, 5], null],
  ])("play and draw: %s", (_name, [playGames, playWins, drawGames, drawWins], label) => {
    const list = [
      ...Array.from({ length: playGames }, (_, i) => gameOn(true, i < playWins)),
      ...Array.from({ length: drawGames }, (_, i) => gameOn(false, i < drawWins)),
    ];
    const skew = labels(list).filter((l) => l.endsWith("skewed"));
    expect(skew).toEqual(label ? [label] : []);
  });

  it("finds hot and cold stretches of ten", () => {
    const chips = insightChips(results("WWWWWWWLWWLLLLLLLLWL"));
    expect(chips.find((c) => c.label === "Hot stretch")?.detail).toBe("Best 10 · 90% (9–1)");
    expect(chips.find((c) => c.label === "Cold stretch")?.detail).toBe("Worst 10 · 10% (1–9)");
  });
});

describe("tiles and rows", () => {
  it("tracks streak and trend oldest to newest", () => {
    const tiles = todayTiles(newestFirst(results("WLWWW")), now)!;
    expect(tiles.streak).toEqual({ result: "win", count: 3 });
    expect(tiles.trend).toEqual([1, 0.5, 2 / 3, 0.75, 0.8]);
    expect(trendPoints([1, 0]).split(" ")).toEqual(["3.00,3.00", "217.00,41.00"]);
    const long = trendPoints([...Array.from({ length: 30_000 }, () => 0.5), 1]).split(" ");
    expect(long).toHaveLength(TREND_MAX_POINTS);
    expect([long[0], long[long.length - 1]]).toEqual(["3.00,22.00", "217.00,3.00"]);
    expect(todayTiles([aMatch({ result: "draw" })], now)).toBeNull();
  });

  it("keeps queue rows of two or more decided matches, most played first", () => {
    const list = [...results("WWL", { eventId: "Ladder" }), ...results("WL", { eventId: "", bestOf: 3 }), ...results("W", { eventId: "Play" })];
    expect(recordPerQueue(list).map((r) => [r.label, r.wins, r.losses, r.bo3Share])).toEqual([
      ["Standard Ranked", 2, 1, 0],
      ["Unknown queue", 1, 1, 1],
    ]);
  });

  it("breaks down by side, mulligans, best-of and, in a deck, queue and season", () => {
    const mk = (fields: Partial<TrackedMatch>, mulligans: number, won = true) =>
      aMatch({ ...fields, result: won ? "win" : "loss", games: [{ winningTeamId: won ? 1 : 2, onPlay: true, mulligans }] });
    const list = [
      mk({ bestOf: 1, eventId: "Ladder", endedAt: Date.UTC(2026, 4, 10) }, 0),
      mk({ bestOf: 1, eventId: "Ladder" }, 0, false),
      mk({ bestOf: 3, eventId: "Traditional_Ladder" }, 0),
      mk({ bestOf: 3, eventId: "Traditional_Ladder" }, 1),
    ];
    expect(breakdownRows(list).map((r) => r.label)).toEqual(["On the play · games", "Kept 7 · games", "Best of one", "Best of three"]);
    const detail = breakdownRows(list, true).map((r) => r.label);
    expect(detail.slice(4)).toEqual(["Standard Ranked", "Standard Ranked · Bo3", expect.stringMatching(/2026/), expect.stringMatching(/2026/)]);
  });
});

describe("sorting", () => {
  const decks = deckSummaries(
    [
      aMatch({ deckId: "a", deckName: "Élan", endedAt: 30, result: "win" }),
      aMatch({ deckId: "b", deckName: "azorius", endedAt: 20, result: "loss" }),
      aMatch({ deckId: "c", deckName: "Boros", endedAt: 10, result: "draw" }),
      aMatch({ deckId: "d", deckName: "Dimir", endedAt: 5, result: "draw" }),
    ],
    new Map(),
  );
  it.each([
    ["name", "asc", ["b", "c", "d", "a"]],
    ["rate", "desc", ["a", "b", "c", "d"]],
    ["rate", "asc", ["b", "a", "c", "d"]],
    ["last", "desc", ["a", "b", "c", "d"]],
    ["first", "asc", ["d", "c", "b", "a"]],
  ] as const)("decks by %s %s", (column, direction, keys) => {
    expect(sortDecks(decks, column, direction).map((d) => d.key)).toEqual(keys);
  });

  it("reverses the active column and starts others at their default", () => {
    expect(nextSort({ column: "last", direction: "desc" }, "last", DEFAULT_DECK_DIRECTION)).toEqual({ column: "last", direction: "asc" });
    expect(nextSort({ column: "last", direction: "asc" }, "name", DEFAULT_DECK_DIRECTION)).toEqual({ column: "name", direction: "asc" });
  });

  it.each([
    ["result", "asc", ["w", "d", "l", "u"]],
    ["opponent", "asc", ["u", "d", "l", "w"]],
    ["when", "desc", ["u", "d", "l", "w"]],
  ] as const)("matches by %s %s", (key, direction, ids) => {
    const list = [
      aMatch({ matchId: "w", result: "win", opponentName: "zed", endedAt: 1 }),
      aMatch({ matchId: "l", result: "loss", opponentName: "Émile", endedAt: 2 }),
      aMatch({ matchId: "d", result: "draw", opponentName: "alice", endedAt: 3 }),
      aMatch({ matchId: "u", result: "unknown", endedAt: 4 }),
    ];
    expect(sortMatches(list, key, direction).map((m) => m.matchId)).toEqual(ids);
  });

  // The orders as compare-sorts put them, which `sortMatches` answers by counting and packed numbers.
  function comparedSort(list: readonly TrackedMatch[], key: MatchSortKey, direction: "asc" | "desc"): TrackedMatch[] {
    const sign = direction === "asc" ? 1 : -1;
    const collator = new Intl.Collator(undefined, { sensitivity: "accent" });
    const byEnd = (a: TrackedMatch, b: TrackedMatch) => b.endedAt - a.endedAt;
    const results = ["win", "draw", "loss"];
    const place = (m: TrackedMatch) => (results.includes(m.result) ? results.indexOf(m.result) : 3);
    if (key === "when") return [...list].sort((a, b) => sign * (a.endedAt - b.endedAt));
    if (key === "result") return [...list].sort((a, b) => sign * (place(a) - place(b)) || byEnd(a, b));
    // Texts the collator holds equal keep apart, in the order they first appear.
    const ranks = (texts: string[]) => new Map([...new Set(texts)].sort(collator.compare).map((t, i) => [t, i]));
    const opponents = ranks(list.map((m) => m.opponentName ?? ""));
    if (key === "opponent") return [...list].sort((a, b) => sign * (opponents.get(a.opponentName ?? "")! - opponents.get(b.opponentName ?? "")!) || byEnd(a, b));
    const decks = ranks(list.map((m) => m.deckName ?? ""));
    const queues = ranks(list.map((m) => queueLabel(m.eventId)));
    const deckThenQueue = (a: TrackedMatch, b: TrackedMatch) =>
      decks.get(a.deckName ?? "")! - decks.get(b.deckName ?? "")! || queues.get(queueLabel(a.eventId))! - queues.get(queueLabel(b.eventId))!;
    return [...list].sort((a, b) => sign * deckThenQueue(a, b) || byEnd(a, b));
  }
  const long = generatedHistory(3000);
  const histories: [string, TrackedMatch[]][] = [
    ["newest first in end order", long],
    ["ends out of list order, equal ends", long.map((m, i) => ({ ...m, endedAt: m.endedAt - ((i * 7919) % 5) * 3_600_000 - (i % 3 === 0 ? 0 : 1) }))],
    ["oldest first, names that differ by case and accent only", long.slice(0, 800).reverse().map((m, i) => ({ ...m, opponentName: ["eve", "Eve", "ève", "EVE", undefined][i % 5] }))],
    // More distinct names than one sorted run holds, so that runs are merged, some equal but for case.
    ["thousands of distinct names", generatedHistory(9500).map((m, i) => ({ ...m, opponentName: `${i % 7 === 0 ? "x" : "X"}${(i * 7919) % 9001}`, deckName: `D${i % 5000}` }))],
    ["ends too far apart to pack", [aMatch({ matchId: "a", endedAt: 0 }), aMatch({ matchId: "b", endedAt: 2 ** 52 }), aMatch({ matchId: "c", endedAt: 0 })]],
    ["one match", [aMatch({})]],
    ["nothing", []],
  ];
  it.each(histories.flatMap(([name, list]) => (["result", "opponent", "deck", "when"] as const).flatMap((key) => (["asc", "desc"] as const).map((d) => [name, key, d, list] as const))))(
    "orders %s by %s %s as a compare-sort does",
    (_, key, direction, list) => {
      expect(sortMatches(list, key, direction).map((m) => m.matchId)).toEqual(comparedSort(list, key, direction).map((m) => m.matchId));
    },
  );
});

describe("comparison and cards", () => {
  it("compares two decks, including the empty key, and refuses one deck twice", () => {
    const list = [
      aMatch({ deckId: "", deckName: "Blank", result: "win", games: [{ winningTeamId: 1, onPlay: true }], myRank: "Gold 1" }),
      aMatch({ deckId: "", result: "loss", games: [{ winningTeamId: 2, onPlay: false }], myRank: "Gold 3" }),
      aMatch({ deckId: "x", deckName: "Ex", result: "loss", games: [{ winningTeamId: 2, onPlay: true }] }),
    ];
    const pair = deckComparison(list, "", "x")!;
    expect(pair[0]).toMatchObject({ name: "Blank", playRate: 1, drawRate: 0, last10Rate: 0.5, peak: "Gold 1" });
    expect(pair[1]).toMatchObject({ name: "Ex", playRate: 0, drawRate: null, peak: null });
    expect(deckComparison(list, "x", "x")).toBeNull();
    expect(deckComparison(list, "x", "nothing")).toBeNull();
    expect(deckComparison(list, null, "x")).toBeNull();
  });

  it("picks the most-copied named cards with lands last", () => {
    const cards = new Map([
      [1, { grpId: 1, name: "Mountain" }],
      [2, { grpId: 2, name: "Shock" }],
      [3, { grpId: 3, name: "Monastery Swiftspear" }],
    ]);
    expect(signatureCards([1, 1, 1, 2, 2, 3, 4, 4, 4, 4], cards, 3).map((c) => c.name)).toEqual(["Shock", "Monastery Swiftspear", "Mountain"]);
  });
});

describe.each(["Pacific/Kiritimati", "America/Los_Angeles"])("calendar panels in %s", (zone) => {
  const saved = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = zone;
  });
  afterAll(() => {
    process.env.TZ = saved;
  });

  it("counts today's tile from the local midnight and files seasons by local month", () => {
    const at = new Date(2026, 6, 1, 0, 30).getTime();
    const beforeMidnight = aMatch({ endedAt: at - 45 * 60_000, result: "win" });
    const afterMidnight = aMatch({ endedAt: at - 10 * 60_000, result: "loss" });
    const list = [afterMidnight, beforeMidnight];
    expect(todayTiles(list, at)?.today).toMatchObject({ wins: 0, losses: 1 });
    expect(filterByTime(list, "today", at)).toHaveLength(2);
    const model = statsModel({ matches: list, runs: new Map(), timeFilter: null, queueFilter: null, now: at });
    expect(model.seasons).toEqual(["2026-07", "2026-06"]);
    expect(model.timeFilter).toBe("2026-07");
    expect(model.shown).toEqual([afterMidnight]);
  });
});
