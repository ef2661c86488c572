// Feed dates are days of the user's calendar: counted between local noons, the same answer comes out
// in a zone fourteen hours ahead of UTC, in one eight hours behind, and across a daylight-saving change.
import { afterAll, afterEach, describe, expect, it } from "vitest";
import { localDateOf } from "../meta/calendar";
import { daysUntil, formatSetDate, localNoon, relativeDay } from "./setDates";

const zoneBefore = process.env.TZ;
afterEach(() => {
  process.env.TZ = zoneBefore;
});
afterAll(() => {
  process.env.TZ = zoneBefore;
});

// A moment given as the wall-clock time of the current zone.
const local = (y: number, m: number, d: number, h = 12, min = 0) => new Date(y, m - 1, d, h, min).getTime();

describe.each(["Pacific/Kiritimati", "America/Los_Angeles", "Europe/Berlin"])("in %s", (zone) => {
  it.each<[string, [number, number, number, number, number], string, number]>([
    ["just after midnight", [2026, 10, 11, 0, 5], "2026-10-12", 1],
    ["in the morning", [2026, 10, 11, 9, 0], "2026-10-12", 1],
    ["in the evening", [2026, 10, 11, 17, 0], "2026-10-12", 1],
    ["just before midnight", [2026, 10, 11, 23, 55], "2026-10-11", 0],
    ["a day after", [2026, 10, 11, 12, 0], "2026-10-10", -1],
    ["across the new year", [2026, 12, 31, 20, 0], "2027-01-14", 14],
  ])("counts whole local days %s", (_, [y, m, d, h, min], date, days) => {
    process.env.TZ = zone;
    const now = local(y, m, d, h, min);
    expect(localDateOf(now)).toBe(`${y}-${String(m).padStart(2, "0")}-${String(d).padStart(2, "0")}`);
    expect(daysUntil(date, now)).toBe(days);
  });

  it("reads a date as that day of the user's calendar, which `new Date(text)` does not", () => {
    process.env.TZ = zone;
    expect(localNoon("2026-10-11")!.getDate()).toBe(11);
    expect(formatSetDate("2026-10-11", "en-US")).toBe("Oct 11, 2026");
    expect(relativeDay("2026-10-12", local(2026, 10, 11, 23, 59))).toBe("Tomorrow");
  });
});

describe("a daylight-saving change", () => {
  it.each<[string, [number, number, number], string, number]>([
    // Los Angeles falls back on 2026-11-01 (a 25-hour day) and springs forward on 2026-03-08 (23 hours).
    ["America/Los_Angeles", [2026, 10, 31], "2026-11-02", 2],
    ["America/Los_Angeles", [2026, 3, 7], "2026-03-09", 2],
    ["America/Los_Angeles", [2026, 11, 2], "2026-10-31", -2],
    ["Europe/Berlin", [2026, 10, 24], "2026-10-26", 2],
    ["Europe/Berlin", [2026, 3, 28], "2026-03-30", 2],
  ])("in %s leaves the count of days whole", (zone, [y, m, d], date, days) => {
    process.env.TZ = zone;
    for (const hour of [0, 1, 3, 12, 23]) expect(daysUntil(date, local(y, m, d, hour))).toBe(days);
  });
});

describe("dates that are not dates", () => {
  it.each(["2026-02-30", "2026-13-01", "2026-2-3", "2026-10-11T08:00", "26-10-11", "", "soon"])("%s reads absent", (text) => {
    expect(localNoon(text)).toBeUndefined();
    expect(daysUntil(text, Date.now())).toBeUndefined();
    expect(relativeDay(text, Date.now())).toBe("TBA");
  });

  it("labels a missing date TBA and shows an unreadable one as written", () => {
    expect([formatSetDate(null), formatSetDate(undefined), formatSetDate("")]).toEqual(["TBA", "TBA", "TBA"]);
    expect(formatSetDate("2026-02-30")).toBe("2026-02-30");
    expect(daysUntil(null, Date.now())).toBeUndefined();
  });

  it("keeps the years before 100 as written", () => {
    expect(localNoon("0099-01-01")!.getFullYear()).toBe(99);
  });
});

describe("relative labels", () => {
  it.each<[string, string]>([
    ["2026-10-01", "10d ago"],
    ["2026-10-10", "1d ago"],
    ["2026-10-11", "Today"],
    ["2026-10-12", "Tomorrow"],
    ["2026-10-20", "9d"],
  ])("%s reads %s", (date, label) => {
    expect(relativeDay(date, local(2026, 10, 11, 8))).toBe(label);
  });
});
