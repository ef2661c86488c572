// Days on the meta pages as the user's own calendar reads them, in zones on both sides of UTC and at
// clock times either side of midnight: an event's age counts local days, while the feed's own day-to-day
// arithmetic gives the same answer in every zone.
import { afterAll, describe, expect, it } from "vitest";
import { relativeEventDate } from "./events/EventsPage";
import { digestWindow } from "./decks/digest";
import { previousMetaDay, rotationDateLabel } from "./deck/deckModel";
import { readTournament } from "../meta/bundleReader";
import type { Tournament } from "../meta/bundleTypes";
import { addDays } from "../meta/calendar";
import { recentTournaments } from "../meta/tournaments";

const zoneBefore = process.env.TZ;
afterAll(() => {
  process.env.TZ = zoneBefore;
});

// [zone, local date, local clock time]. The late evening and the first minutes after midnight
// are where a UTC day and the user's day differ (by a whole day west of Greenwich in the evening, east
// of it after midnight); 25 October 2026 is the night Europe leaves summer time, a 25-hour day.
const CLOCKS: [string, string, string][] = [
  ["America/Los_Angeles", "2026-10-11", "20:30"],
  ["America/Los_Angeles", "2026-10-11", "23:59"],
  ["America/Los_Angeles", "2026-10-12", "00:05"],
  ["America/Sao_Paulo", "2026-10-11", "22:00"],
  ["UTC", "2026-10-11", "00:00"],
  ["Europe/Berlin", "2026-10-12", "00:10"],
  ["Europe/Berlin", "2026-10-11", "23:50"],
  ["Europe/Berlin", "2026-10-25", "23:30"],
  ["Asia/Tokyo", "2026-10-12", "00:30"],
  ["Asia/Tokyo", "2026-10-12", "08:00"],
  ["Pacific/Kiritimati", "2026-10-12", "01:00"],
];

const event = (id: string, date: string): Tournament =>
  readTournament({ id, name: id, format: "Standard", platform: "mtga", date, url: `https://melee.gg/${id}`, source: "melee" })!;

describe.each(CLOCKS)("an event's day in %s on %s at %s", (zone, today, clock) => {
  const at = () => {
    process.env.TZ = zone;
    const [y, m, d] = today.split("-").map(Number) as [number, number, number];
    const [hour, minute] = clock.split(":").map(Number) as [number, number];
    const now = new Date(y, m - 1, d, hour, minute).getTime();
    expect([new Date(now).getDate(), new Date(now).getHours()]).toEqual([d, hour]);
    return now;
  };
  const day = (offset: number) => addDays(today, offset)!;

  it("labels today, yesterday, 29 and 30 days ago and a week ahead by the local calendar", () => {
    const now = at();
    expect([0, -1, -2, -29, -30, 7, 1].map((o) => relativeEventDate(day(o), now))).toEqual([
      "today",
      "yesterday",
      "2d ago",
      "29d ago",
      day(-30),
      "today",
      "today",
    ]);
    expect(relativeEventDate(`${day(-1)}T23:30:00Z`, now)).toBe("yesterday");
  });

  it("lists from a week ahead to 120 days back, local days at both ends", () => {
    const now = at();
    const events = [8, 7, 0, -120, -121].map((o) => event(`d${o}`, day(o)));
    expect(recentTournaments(events, { nowMs: now, isAllowedLink: () => true }).map((t) => t.id)).toEqual(["d7", "d0", "d-120"]);
  });
});

describe.each(["UTC", "America/Los_Angeles", "Pacific/Kiritimati"])("in %s", (zone) => {
  it("steps the feed's own days the same in every zone", () => {
    process.env.TZ = zone;
    expect(new Date(Date.UTC(2026, 9, 11, 12, 0)).getTimezoneOffset()).toBe(zone === "UTC" ? 0 : zone === "Pacific/Kiritimati" ? -840 : 420);
    expect(previousMetaDay(null, "2026-03-29")).toBe("2026-03-28");
    expect(rotationDateLabel({ nextDate: "2027-01-01", roughLabel: "" }, "en-US")).toBe("Jan 1, 2027");
  });

  it("starts the short digest window at the local midnight before yesterday", () => {
    process.env.TZ = zone;
    const now = Date.UTC(2026, 9, 11, 12, 0);
    const w = digestWindow(null, now);
    const local = new Date(w.start);
    expect([local.getHours(), local.getMinutes()]).toEqual([0, 0]);
    expect(now - w.start).toBeGreaterThanOrEqual(86_400_000);
    expect(now - w.start).toBeLessThan(2 * 86_400_000);
  });
});
