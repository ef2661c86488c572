import { afterAll, describe, expect, it } from "vitest";
import type { BoardChange } from "../../meta/metaDiff";
import { digestChips, digestWindow, readLastOpen, readMatchOutcomes, type DigestInput } from "./digest";

const NOW = Date.UTC(2026, 9, 11, 12, 0);
const zoneBefore = process.env.TZ;
afterAll(() => {
  process.env.TZ = zoneBefore;
});
const HOUR = 3_600_000;

function change(extra: Partial<BoardChange>): BoardChange {
  return { formatId: "standard", formatName: "Standard", mode: "bo1", rose: [], fell: [], entered: [], left: [], ...extra };
}

function input(extra: Partial<DigestInput>): DigestInput {
  return { window: { start: NOW - 10 * HOUR, label: "Since last open" }, nowMs: NOW, matches: [], diff: undefined, formatId: "standard", mode: "bo1", rotationDate: null, ...extra };
}

describe("digest window", () => {
  it("reads the window since the last visit only when that visit is more than two hours old", () => {
    expect(digestWindow(NOW - 3 * HOUR, NOW)).toEqual({ start: NOW - 3 * HOUR, label: "Since last open" });
    const recent = digestWindow(NOW - 1.5 * HOUR, NOW);
    expect(recent.label).toBe("Yesterday + today");
    const midnight = new Date(NOW);
    midnight.setHours(0, 0, 0, 0);
    expect(recent.start).toBe(midnight.getTime() - 86_400_000);
    expect(digestWindow(null, NOW).label).toBe("Yesterday + today");
  });

  it.each([
    ["1783900000000", 1783900000000],
    ["0", null],
    ["-5", null],
    ["soon", null],
    ["Infinity", null],
    ["", null],
    [null, null],
  ])("a stored last visit %j reads %j", (text, value) => {
    expect(readLastOpen(text)).toBe(value);
  });
});

describe("digest chips", () => {
  const m = (hoursAgo: number, result: string) => ({ endedAt: NOW - hoursAgo * HOUR, result });

  it("counts the record of the window's decided matches", () => {
    const chips = digestChips(input({ matches: [m(1, "win"), m(2, "win"), m(3, "loss"), m(4, "win"), m(5, "draw"), m(30, "loss")] }));
    expect(chips[0]).toEqual({ kind: "record", label: "3–1 · 75%", detail: "Since last open · 4 decided" });
  });

  it("shows no record chip for a window with only draws", () => {
    expect(digestChips(input({ matches: [m(1, "draw"), m(2, "draw")] }))).toEqual([]);
  });

  it.each([
    ["rose first", [change({ entered: ["New Deck"], rose: ["Risen Deck"] })], "Rising: Risen Deck"],
    ["entered when nothing rose", [change({ entered: ["New Deck"], fell: ["Fallen"] })], "New: New Deck"],
    ["fell last", [change({ fell: ["Fallen"] })], "Falling: Fallen"],
    ["other boards when the shown one did not move", [change({ formatId: "pioneer", rose: ["Pioneer Deck"] })], "Rising: Pioneer Deck"],
    ["the shown board before others", [change({ formatId: "pioneer", rose: ["Pioneer Deck"] }), change({ fell: ["Own"] })], "Falling: Own"],
  ])("names the board's movement: %s", (_case, changes, label) => {
    const chips = digestChips(input({ diff: { previousDate: "2026-10-10", changes } }));
    expect(chips).toEqual([{ kind: "meta", label, detail: "Meta board movement" }]);
  });

  it("counts the current streak over decided matches, skipping draws", () => {
    const chips = digestChips(input({ matches: [m(9, "win"), m(8, "loss"), m(7, "draw"), m(6, "loss"), m(5, "loss")] }));
    expect(chips.find((c) => c.kind === "streak")).toEqual({ kind: "streak", label: "L streak ×3", detail: "Current run · decided matches" });
  });

  const weeks = (n: number) => n * 7 * 24;
  it.each([
    ["a run made of matches five weeks old", [m(weeks(5), "win"), m(weeks(5) + 1, "win"), m(weeks(5) + 2, "win")], null],
    ["a run that began before the window, counted from its start", [m(2, "win"), m(3, "win"), m(weeks(5), "win"), m(weeks(5) + 1, "win")], "W streak ×2"],
    ["one match inside the window is no streak", [m(2, "loss"), m(weeks(5), "loss"), m(weeks(5) + 1, "loss")], null],
    ["a match after now is outside the window", [m(-1, "win"), m(-2, "win"), m(1, "loss"), m(2, "loss")], "L streak ×2"],
  ])("counts only what falls inside the window: %s", (_case, matches, label) => {
    const chips = digestChips(input({ matches }));
    expect(chips.find((c) => c.kind === "streak")?.label ?? null).toBe(label);
  });

  it.each([
    ["2026-10-11", "Rotates today"],
    ["2026-10-12", "Rotates tomorrow"],
    ["2027-01-09", "Rotation in 90d"],
    ["2027-01-10", null],
    ["2026-10-10", null],
  ])("a rotation on %s reads %s", (date, label) => {
    const chips = digestChips(input({ rotationDate: date }));
    expect(chips.map((c) => c.label)).toEqual(label ? [label] : []);
  });

  it("keeps at most three chips, streak and rotation only while there is room", () => {
    const chips = digestChips(
      input({
        matches: [m(1, "win"), m(2, "win")],
        diff: { previousDate: null, changes: [change({ rose: ["X"] })] },
        rotationDate: "2026-10-20",
      }),
    );
    expect(chips.map((c) => c.kind)).toEqual(["record", "meta", "streak"]);
  });

  it("reads only matches with a time and a result", () => {
    expect(readMatchOutcomes([{ endedAt: 5, result: "win" }, { endedAt: "5", result: "win" }, { endedAt: NaN, result: "loss" }, null, 3])).toEqual([
      { endedAt: 5, result: "win" },
    ]);
    expect(readMatchOutcomes(undefined)).toEqual([]);
  });

  // Near midnight UTC the player's own date is already (or still) another day: the chip follows it.
  it.each([
    ["America/New_York", "2026-10-12T02:30Z", "2026-10-12", "Rotates tomorrow"],
    ["America/New_York", "2026-10-12T02:30Z", "2026-10-11", "Rotates today"],
    ["America/Los_Angeles", "2026-10-12T06:59Z", "2026-10-13", "Rotation in 2d"],
    ["Pacific/Auckland", "2026-10-11T11:30Z", "2026-10-13", "Rotates tomorrow"],
    ["Pacific/Auckland", "2026-10-11T11:30Z", "2026-10-11", null],
    ["Europe/Berlin", "2026-10-11T22:30Z", "2026-10-12", "Rotates today"],
    ["UTC", "2026-10-11T23:59Z", "2026-10-12", "Rotates tomorrow"],
  ])("in %s at %s a rotation on %s reads %s", (zone, at, date, label) => {
    process.env.TZ = zone;
    const nowMs = Date.parse(at);
    const chips = digestChips(input({ nowMs, window: { start: nowMs - HOUR, label: "Since last open" }, rotationDate: date }));
    expect(chips.map((c) => c.label)).toEqual(label ? [label] : []);
  });
});
