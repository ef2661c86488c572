import { describe, expect, it } from "vitest";
import {
  cardKind,
  clockText,
  detectOs,
  canClickThrough,
  drawChance,
  groupLibrary,
  groupSeen,
  hasSideboardTab,
  landChance,
  libraryLandChance,
  liveHasContent,
  manaSymbols,
  matchupLine,
  percentText,
  pipColour,
  pipText,
  playDrawLabel,
  recordBetween,
  safeArtUrl,
} from "./overlayModel";
import { translateIn, type Translate } from "../i18n";
import { readLiveMatch } from "./liveMatch";
import type { MatchupLine } from "./overlayModel";
import type { ArchetypeSplitRow, CardMeta, HistoryMatch } from "./seams";

const english: Translate = (key, values) => translateIn("en", key, values);
const german: Translate = (key, values) => translateIn("de", key, values);

const land = (name: string): CardMeta => ({ name, typeLine: "Basic Land — Mountain", isLand: true });
const creature = (name: string, cmc?: number): CardMeta => ({ name, typeLine: "Creature — Mouse Soldier", isLand: false, cmc });
const spell = (name: string, cmc?: number): CardMeta => ({ name, typeLine: "Instant", isLand: false, cmc });

describe("draw chances", () => {
  it.each([
    [1, 0, undefined],
    [0, 40, undefined],
    [-1, 40, undefined],
    [3, 40, 7.5],
    [1, 3, 33.3],
    [40, 40, 100],
    [50, 40, 100],
    [Number.NaN, 40, undefined],
    [1, Number.NaN, undefined],
  ])("drawChance(%s, %s) is %s", (copies, size, want) => {
    expect(drawChance(copies, size)).toBe(want);
  });

  it("words the land chance with the count of lands", () => {
    expect(landChance(1, 40)).toEqual({ pct: 2.5, text: "2.5", lands: 1, label: "Land 2.5%", title: "Next card is a land: 2.5% · 1 land left" });
    expect(landChance(10, 40)).toMatchObject({ label: "Land 25%", title: "Next card is a land: 25% · 10 lands left" });
    expect(landChance(0, 40)).toBeUndefined();
  });

  it("gives the land chance only once every card left has known meta", () => {
    // 16 lands of 40 cards; only 8 of the lands are known yet.
    const library = [
      { grpId: 1, remaining: 8, total: 8 },
      { grpId: 2, remaining: 8, total: 8 },
      { grpId: 3, remaining: 24, total: 24 },
    ];
    const known = new Map<number, CardMeta>([[1, land("Mountain")]]);
    expect(libraryLandChance(library, 40, (id) => known.get(id))).toBeUndefined();
    known.set(2, land("Island"));
    known.set(3, spell("Shock", 1));
    expect(libraryLandChance(library, 40, (id) => known.get(id))?.pct).toBe(40);
  });
});

describe("card groups", () => {
  it.each([
    [undefined, "spell"],
    [land("Mountain"), "land"],
    [creature("Heartfire Hero"), "creature"],
    [{ name: "x", typeLine: "Artifact Creature — Golem", isLand: false }, "creature"],
    [{ name: "x", typeLine: "Creatures of the Night", isLand: false }, "spell"],
    [spell("Shock"), "spell"],
  ] as const)("cardKind of %j is %s", (meta, want) => {
    expect(cardKind(meta)).toBe(want);
  });

  it("orders lands by name and the rest by mana value, copies left, then name; empty groups go", () => {
    const meta = new Map<number, CardMeta>([
      [1, land("Mountain")],
      [2, land("Eiganjo")],
      [3, creature("Zeta", 2)],
      [4, creature("Alpha", 2)],
      [5, creature("Beta", 1)],
      [6, creature("Gamma")],
      [7, spell("Shock", 1)],
    ]);
    const library = [
      { grpId: 1, remaining: 10, total: 18 },
      { grpId: 2, remaining: 1, total: 2 },
      { grpId: 3, remaining: 3, total: 4 },
      { grpId: 4, remaining: 3, total: 4 },
      { grpId: 5, remaining: 1, total: 4 },
      { grpId: 6, remaining: 4, total: 4 },
      { grpId: 7, remaining: 0, total: 4 },
      { grpId: 8, remaining: 2, total: 2 },
    ];
    const groups = groupLibrary(library, (id) => meta.get(id));
    expect(groups.map((g) => [g.id, g.remaining, g.rows.map((r) => r.grpId)])).toEqual([
      ["land", 11, [2, 1]],
      ["creature", 11, [5, 4, 3, 6]],
      ["spell", 2, [8]],
    ]);
  });

  it("counts the opponent's shown cards per id", () => {
    const groups = groupSeen([9, 7, 9, Number.NaN, 9], () => undefined);
    expect(groups).toHaveLength(1);
    expect(groups[0]!.rows.map((r) => [r.grpId, r.remaining, r.total])).toEqual([
      [9, 3, 3],
      [7, 1, 1],
    ]);
  });
});

describe("mana pips", () => {
  it.each([
    ["{2}{R/P}{R}", ["2", "R/P", "R"]],
    ["{ w }{}{u/b}", ["W", "U/B"]],
    ["{R}{", ["R"]],
    ["R}{G}}", ["G"]],
    [undefined, []],
  ])("manaSymbols(%j)", (cost, want) => {
    expect(manaSymbols(cost)).toEqual(want);
  });

  it("bounds a cost with a hundred symbols", () => {
    expect(manaSymbols("{R}".repeat(100))).toHaveLength(100);
  });

  it.each([
    ["R/P", "r", "R"],
    ["U/B", "u", "UB"],
    ["2", "x", "2"],
    ["C", "c", "C"],
    ["X", "x", "X"],
  ])("pip of %s has class %s and text %s", (symbol, cls, text) => {
    expect(pipColour(symbol)).toBe(cls);
    expect(pipText(symbol)).toBe(text);
  });
});

describe("records and labels", () => {
  const m = (endedAt: number, result: string): HistoryMatch => ({ matchId: String(endedAt), startedAt: endedAt - 1, endedAt, eventId: "Ladder", result });

  it("counts wins and losses in a closed range, ignoring draws", () => {
    const list = [m(10, "win"), m(20, "loss"), m(30, "draw"), m(40, "win"), m(50, "win")];
    expect(recordBetween(list, 20, 40)).toEqual({ wins: 1, losses: 1, wr: 50 });
    expect(recordBetween(list, 0)).toEqual({ wins: 3, losses: 1, wr: 75 });
    expect(recordBetween(list, 60)).toEqual({ wins: 0, losses: 0, wr: undefined });
  });

  const row = (archetype: string, wins: number, losses: number, more: Partial<ArchetypeSplitRow> = {}): ArchetypeSplitRow => ({
    archetype,
    wins,
    losses,
    ...more,
  });
  it.each<[string, ArchetypeSplitRow[], string, Translate, number, Partial<MatchupLine> | undefined]>([
    // A row without its own rate: 3 wins, 1 loss is 75%, never the fraction 0.75 shown as "1%".
    ["a whole percent of decided games", [row("Mono-Red", 3, 1, { games: 5 })], "Mono-Red", english, 2,
      { rate: 75, wins: 3, losses: 1, guessed: 0, short: "75% (3–1)", detail: "3–1 (75%) on this deck" }],
    ["the row's own rate", [row("Mono-Red", 2, 1, { rate: 0.667 })], "Mono-Red", english, 2, { rate: 67 }],
    ["too few decided games", [row("Mono-Red", 1, 0)], "Mono-Red", english, 2, undefined],
    ["a lower bar", [row("Mono-Red", 1, 0)], "Mono-Red", english, 1, { short: "100% (1–0)" }],
    ["no rows", [], "Mono-Red", english, 2, undefined],
    ["another archetype's row", [row("Mono-Blue", 4, 0)], "Mono-Red", english, 2, undefined],
    ["a note's spelling of the name", [row("mono red", 2, 2)], "Mono-Red", english, 2, { detail: "2–2 (50%) on this deck" }],
    ["some matches named by a guess", [row("Mono-Red", 2, 1, { guessed: 1 })], "Mono-Red", english, 2,
      { guessed: 1, detail: "2–1 (67%) on this deck · 1 of 3 guessed" }],
    ["every match named by a guess", [row("Mono-Red", 2, 1, { guessed: 3 })], "Mono-Red", english, 2, { detail: "2–1 (67%) on this deck · guess" }],
    ["more guesses than decided matches", [row("Mono-Red", 2, 1, { guessed: 9 })], "Mono-Red", english, 2, { guessed: 3 }],
    ["in German", [row("Mono-Red", 2, 1)], "Mono-Red", german, 2, { short: "67% (2–1)", detail: "2–1 (67 %) mit diesem Deck" }],
    ["in German, with guesses", [row("Mono-Red", 2, 1, { guessed: 1 })], "Mono-Red", german, 2,
      { detail: "2–1 (67 %) mit diesem Deck · 1 von 3 vermutet" }],
  ])("writes the matchup line: %s", (_name, rows, archetype, t, minGames, expected) => {
    const line = matchupLine(rows, archetype, t, minGames);
    if (expected === undefined) expect(line).toBeUndefined();
    else expect(line).toMatchObject(expected);
  });

  it.each([
    [0.623, "62%"],
    [1.5, "100%"],
    [-1, "0%"],
    [Number.NaN, ""],
    [undefined, ""],
  ])("percentText(%s) is %j", (x, want) => {
    expect(percentText(x)).toBe(want);
  });

  it.each([
    [0, 372_000, "6:12"],
    [0, 59_999, "0:59"],
    [10_000, 0, "0:00"],
    [0, 3_600_000, "60:00"],
  ])("clockText(%s, %s) is %s", (start, now, want) => {
    expect(clockText(start, now)).toBe(want);
  });

  it("names play and draw", () => {
    expect([playDrawLabel(true), playDrawLabel(false), playDrawLabel(undefined)]).toEqual(["Play", "Draw", undefined]);
  });
});

describe("live match tests", () => {
  const base = { matchId: "m", phase: "playing", startedAt: 1, eventId: "Ladder", bestOf: 1 };
  it.each([
    [{}, false],
    [{ deckName: "  " }, false],
    [{ deckName: "Mice" }, true],
    [{ opponentName: "Rival" }, true],
    [{ library: [{ grpId: 1, remaining: 1, total: 1 }] }, true],
    [{ opponentSeen: [5] }, true],
    [{ turn: 0 }, true],
    [{ turn: 2, phase: "idle" }, false],
  ])("liveHasContent with %j is %s", (extra, want) => {
    expect(liveHasContent(readLiveMatch({ ...base, ...extra }, 10))).toBe(want);
  });

  it.each([
    [{ bestOf: 3 }, true],
    [{ sideboardTotal: 2 }, true],
    [{ sideboard: [{ grpId: 1, remaining: 1, total: 1 }] }, true],
    [{}, false],
  ])("hasSideboardTab with %j is %s", (extra, want) => {
    expect(hasSideboardTab(readLiveMatch({ ...base, ...extra }, 10)!)).toBe(want);
  });
});

describe("systems and art", () => {
  it.each([
    // The default user agent of WebKitGTK 4.1 as the desktop shell's web views send it.
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/60.5 Safari/605.1.15", "linux", false],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36", "windows", true],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15", "macos", true],
    ["Mozilla/5.0", "unknown", false],
  ])("%s is %s", (ua, os, through) => {
    expect(detectOs(ua)).toBe(os);
    expect(canClickThrough(ua)).toBe(through);
  });

  it.each([
    ["https://cards.scryfall.io/art_crop/front/a/b/ab.jpg", true],
    ["http://cards.scryfall.io/art_crop/front/a/b/ab.jpg", false],
    ["https://evil.example/x.jpg", false],
    ["javascript:alert(1)", false],
    ["https://user:pw@cards.scryfall.io/x.jpg", false],
    ["not a url", false],
  ])("art %s is allowed: %s", (url, ok) => {
    expect(safeArtUrl(url) !== undefined).toBe(ok);
  });
});
