import { afterEach, describe, expect, it } from "vitest";
import { addDays, daysBetween, isCalendarDate, leadingDate, localDateOf, utcDateOf } from "./calendar";
import { eventAgeDays, isRecentEvent } from "./tournaments";
import { archetypeSeries } from "./history";

// Calendar arithmetic must not move with the machine's zone: each case runs under zones on both
// sides of UTC, including one fourteen hours ahead.
const ZONES = ["UTC", "America/Los_Angeles", "Pacific/Kiritimati", "Europe/Berlin"];
const original = process.env.TZ;

afterEach(() => {
  process.env.TZ = original;
});

describe.each(ZONES)("calendar dates under %s", (zone) => {
  it("steps over month, year, leap-day and daylight-saving boundaries by whole days", () => {
    process.env.TZ = zone;
    expect(new Date(Date.UTC(2026, 0, 1, 12)).getTimezoneOffset()).toBe(
      zone === "UTC" ? 0 : zone === "America/Los_Angeles" ? 480 : zone === "Pacific/Kiritimati" ? -840 : -60,
    );
    expect(addDays("2026-10-11", -1)).toBe("2026-10-10");
    expect(addDays("2026-03-01", -1)).toBe("2026-02-28");
    expect(addDays("2028-03-01", -1)).toBe("2028-02-29");
    expect(addDays("2027-01-01", -1)).toBe("2026-12-31");
    expect(addDays("2026-03-29", 1)).toBe("2026-03-30");
    expect(addDays("2026-11-01", 1)).toBe("2026-11-02");
    expect(daysBetween("2026-10-25", "2026-10-26")).toBe(1);
    expect(daysBetween("2026-03-08", "2026-03-09")).toBe(1);
  });

  it("reads a time stamp by its UTC day, and by the day the machine's clock shows", () => {
    process.env.TZ = zone;
    const lateEvening = Date.UTC(2026, 9, 11, 23, 30);
    expect(utcDateOf(lateEvening)).toBe("2026-10-11");
    expect(utcDateOf(Date.UTC(2026, 9, 12, 0, 10))).toBe("2026-10-12");
    expect(localDateOf(lateEvening)).toBe(
      zone === "UTC" ? "2026-10-11" : zone === "America/Los_Angeles" ? "2026-10-11" : "2026-10-12",
    );
    expect(eventAgeDays("2026-10-10", lateEvening)).toBe(daysBetween("2026-10-10", localDateOf(lateEvening)));
    expect(eventAgeDays("2026-10-18T10:00:00Z", lateEvening)).toBe(daysBetween("2026-10-18", localDateOf(lateEvening)));
    expect(isRecentEvent(addDays(localDateOf(lateEvening), 7), lateEvening)).toBe(true);
    expect(isRecentEvent(addDays(localDateOf(lateEvening), 8), lateEvening)).toBe(false);
    expect(isRecentEvent(addDays(localDateOf(lateEvening), -120), lateEvening)).toBe(true);
    expect(isRecentEvent(addDays(localDateOf(lateEvening), -121), lateEvening)).toBe(false);
  });

  it("keeps the last N days of a history series counted from its latest point", () => {
    process.env.TZ = zone;
    const points = ["2026-10-01", "2026-10-02", "2026-10-05", "2026-10-06"].map((date, i) => ({
      date,
      format: "standard",
      mode: "bo1",
      archetype: " Izzet Prowess ",
      pct: i + 1,
    }));
    expect(archetypeSeries(points, { format: "standard", mode: "bo1", archetype: "izzet prowess", days: 5 })).toEqual([
      { date: "2026-10-02", pct: 2 },
      { date: "2026-10-05", pct: 3 },
      { date: "2026-10-06", pct: 4 },
    ]);
  });
});

describe("calendar date texts", () => {
  it.each([
    ["2026-10-11", true],
    ["2026-02-29", false],
    ["2028-02-29", true],
    ["2026-13-01", false],
    ["2026/10/11", false],
    ["26-10-11", false],
    ["", false],
  ])("%j is a calendar date: %s", (text, ok) => {
    expect(isCalendarDate(text)).toBe(ok);
  });

  it("takes the date part of a date followed by a time", () => {
    expect(leadingDate("2026-10-11T08:00:00.000Z")).toBe("2026-10-11");
    expect(leadingDate("2026/10/11")).toBeUndefined();
    expect(leadingDate(20261011)).toBeUndefined();
  });
});
