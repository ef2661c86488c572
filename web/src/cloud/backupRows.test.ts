import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import type { TrackedMatch } from "../tracker/types";
import { backupId, backupIdsFor, filterRestored, fromBackupRow, mergeRestored, pendingBackup, restoredCount, toBackupRow } from "./backupRows";

const USER = "11111111-1111-4111-8111-111111111111";
const T = Date.UTC(2026, 9, 1, 12);

const match = (over: Partial<TrackedMatch> = {}): TrackedMatch => ({
  matchId: "m1",
  startedAt: T,
  endedAt: T + 600_000,
  eventId: "Ladder",
  bestOf: 1,
  myTeamId: 2,
  opponentName: "Rival",
  opponentSeen: [5, 6],
  games: [{ winningTeamId: 2, reason: "ResultReason_Game", onPlay: false, mulligans: 1, firstLandTurn: 2 }],
  result: "win",
  deckName: "Mono Red",
  deckHash: "aaaaaaaaaaaaaaaa",
  deckMain: [1, 2],
  ...over,
});

describe("backup ids", () => {
  it("are the SHA-256 of user and match id, per match", async () => {
    expect(await backupId(USER, "m-é")).toBe(createHash("sha256").update(`${USER}:m-é`, "utf8").digest("hex"));
    const ids = await backupIdsFor(USER, [match(), match({ matchId: "m2" })]);
    expect([...ids.keys()]).toEqual(["m1", "m2"]);
    expect(ids.get("m1")).toMatch(/^[0-9a-f]{64}$/);
    expect(ids.get("m1")).not.toBe(ids.get("m2"));
    expect(ids.get("m1")).toBe(await backupId(USER, "m1"));
  });
});

describe("toBackupRow", () => {
  it("keeps the player's side only, with times as ISO texts", () => {
    const row = toBackupRow(USER, match(), "h")!;
    expect(row).toMatchObject({
      user_id: USER,
      match_id: "h",
      started_at: "2026-10-01T12:00:00.000Z",
      ended_at: "2026-10-01T12:10:00.000Z",
      best_of: 1,
      my_team_id: 2,
      result: "win",
      deck_main: [1, 2],
      deck_side: null,
      season_ordinal: null,
    });
    expect(JSON.stringify(row)).not.toContain("Rival");
    expect(row).not.toHaveProperty("opponent_seen");
  });

  it.each<[string, Partial<TrackedMatch>, string | null, Partial<Record<string, unknown>> | null]>([
    ["a blank match id", { matchId: "  " }, "h", null],
    ["an empty backup id", {}, "", null],
    ["no start", { startedAt: 0 }, "h", null],
    ["a NaN start", { startedAt: Number.NaN }, "h", null],
    ["no end: the start", { endedAt: 0 }, "h", { ended_at: "2026-10-01T12:00:00.000Z" }],
    ["best of 3", { bestOf: 3 }, "h", { best_of: 3 }],
    ["best of 5 is 1", { bestOf: 5 }, "h", { best_of: 1 }],
    ["an odd result", { result: "abandoned" }, "h", { result: "unknown" }],
    ["no event", { eventId: undefined as unknown as string }, "h", { event_id: "" }],
  ])("%s", (_name, over, id, expected) => {
    const row = toBackupRow(USER, match(over), id ?? "");
    if (expected === null) expect(row).toBeNull();
    else expect(row).toMatchObject(expected);
  });
});

describe("fromBackupRow", () => {
  const row = (over: Record<string, unknown> = {}) => ({ ...toBackupRow(USER, match(), "h".repeat(64)), ...over });

  it("gives back the match's own side", () => {
    expect(fromBackupRow(row())).toEqual({
      matchId: "h".repeat(64),
      startedAt: T,
      endedAt: T + 600_000,
      eventId: "Ladder",
      bestOf: 1,
      myTeamId: 2,
      games: [{ winningTeamId: 2, reason: "ResultReason_Game", onPlay: false, mulligans: 1, firstLandTurn: 2 }],
      result: "win",
      deckName: "Mono Red",
      deckHash: "aaaaaaaaaaaaaaaa",
      deckMain: [1, 2],
    });
  });

  it.each<[string, Record<string, unknown> | null, Partial<TrackedMatch> | null]>([
    ["no id", { match_id: "" }, null],
    ["an id that is not text", { match_id: 5 }, null],
    ["an unparsable start", { started_at: "soon" }, null],
    ["an unparsable end: the start", { ended_at: "later" }, { endedAt: T }],
    ["a team that is not a number", { my_team_id: "2" }, { myTeamId: 0 }],
    ["games of wrong types dropped field by field", { games: [{ winningTeamId: "2", onPlay: "yes", mulligans: Number.NaN, reason: 5 }, null] }, { games: [{}, {}] }],
    ["non-numbers dropped from lists", { deck_main: [1, "2", null, 3], deck_side: ["x"] }, { deckMain: [1, 3] }],
    ["a season that is not a number", { season_ordinal: "90" }, {}],
  ])("%s", (_name, over, expected) => {
    const m = fromBackupRow(row(over ?? {}));
    if (expected === null) expect(m).toBeNull();
    else expect(m).toMatchObject(expected);
    if (m && over && "deck_side" in over) expect(m).not.toHaveProperty("deckSide");
    if (m && over && "season_ordinal" in over) expect(m).not.toHaveProperty("seasonOrdinal");
  });

  it.each([null, 5, "text", []])("ignores %j", (x) => {
    expect(fromBackupRow(x)).toBeNull();
  });
});

describe("what is backed up and restored", () => {
  const ids = new Map([
    ["m1", "h1"],
    ["m2", "h2"],
  ]);
  it.each([
    ["a map", ids],
    ["a look-up", (matchId: string) => ids.get(matchId)],
  ])("pendingBackup keeps the matches with a backup id not yet uploaded, by %s", (_how, known) => {
    const pending = pendingBackup([match(), match({ matchId: "m2" }), match({ matchId: "m3" })], known, new Set(["h1"]));
    expect(pending.map((m) => m.matchId)).toEqual(["m2"]);
  });

  it("filterRestored drops local backups and excluded ids; mergeRestored adds the rest, newest first", () => {
    const restored = [match({ matchId: "h1" }), match({ matchId: "h9", startedAt: T + 1 }), match({ matchId: "x", startedAt: T - 1 })];
    const kept = filterRestored(restored, new Set(["h1"]), new Set(["x"]));
    expect(kept.map((m) => m.matchId)).toEqual(["h9"]);
    const local = [match({ matchId: "m1" })];
    const merged = mergeRestored(local, kept);
    expect(merged.map((m) => m.matchId)).toEqual(["h9", "m1"]);
    expect(restoredCount(local, merged)).toBe(1);
    expect(restoredCount(merged, local)).toBe(0);
    expect(mergeRestored(local, [])).not.toBe(local);
  });
});
