import { describe, expect, it } from "vitest";
import { localDateOf } from "../meta/calendar";
import { normaliseRetention, retentionSnapshot, withAppOpen, type RetentionState } from "./retention";

// The test run pins the zone to Europe/Berlin (see vite.config.ts): local dates below are Berlin dates.
const at = (text: string) => new Date(text).getTime();
const empty: RetentionState = { openDays: [], firstOpenMs: null, lastOpenMs: null };

function opens(...times: number[]): RetentionState {
  return times.reduce((state, t) => withAppOpen(state, t), empty);
}

describe("retention counters", () => {
  it("runs in the pinned zone", () => {
    expect(localDateOf(at("2026-03-28T23:30:00Z"))).toBe("2026-03-29");
  });

  it("counts an open before and after local midnight as two days", () => {
    const state = opens(at("2026-05-04T23:50:00+02:00"), at("2026-05-05T00:10:00+02:00"));
    expect(state.openDays).toEqual(["2026-05-04", "2026-05-05"]);
    expect(retentionSnapshot(state, at("2026-05-05T00:10:00+02:00"))).toEqual({
      openDayCount: 2,
      day2: true,
      day7: false,
      daysSinceFirst: 1,
    });
  });

  it("counts whole days across the change to summer time", () => {
    const state = opens(at("2026-03-28T10:00:00+01:00"));
    expect(retentionSnapshot(state, at("2026-03-30T09:00:00+02:00")).daysSinceFirst).toBe(2);
  });

  it.each([
    ["nine consecutive days keep nine dates", 9, 9],
    ["130 days keep the latest 120", 130, 120],
  ])("%s", (_name, days, kept) => {
    const start = at("2026-01-01T12:00:00+01:00");
    const state = opens(...Array.from({ length: days }, (_, i) => start + i * 86_400_000));
    expect(state.openDays).toHaveLength(kept);
    expect(state.openDays.at(-1)).toBe(localDateOf(start + (days - 1) * 86_400_000));
    expect(state.firstOpenMs).toBe(start);
  });

  it.each([
    ["day 7 reached by an open exactly a week later", ["2026-06-01T09:00:00+02:00", "2026-06-08T09:00:00+02:00"], "2026-06-08T10:00:00+02:00", true],
    ["two opens only, more than a week apart", ["2026-06-01T09:00:00+02:00", "2026-06-10T09:00:00+02:00"], "2026-06-10T10:00:00+02:00", false],
    ["three opens and a week passed", ["2026-06-01T09:00:00+02:00", "2026-06-03T09:00:00+02:00", "2026-06-09T09:00:00+02:00"], "2026-06-09T10:00:00+02:00", true],
    ["a single open never counts", ["2026-06-01T09:00:00+02:00"], "2026-06-20T10:00:00+02:00", false],
  ])("%s", (_name, times, now, day7) => {
    expect(retentionSnapshot(opens(...times.map(at)), at(now)).day7).toBe(day7);
  });

  it("reads any stored shape leniently", () => {
    expect(normaliseRetention({ openDays: ["2026-01-01", 3, null], firstOpenMs: "x", lastOpenMs: 5 })).toEqual({
      openDays: ["2026-01-01"],
      firstOpenMs: null,
      lastOpenMs: 5,
    });
    expect(normaliseRetention("junk")).toEqual(empty);
    expect(retentionSnapshot(empty, Date.now())).toEqual({ openDayCount: 0, day2: false, day7: false, daysSinceFirst: null });
  });
});
