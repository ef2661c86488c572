// The meta pages' calendar arithmetic gives the same days in every time zone: the feed's dates are
// calendar dates, counted in UTC days.
import { afterAll, describe, expect, it } from "vitest";
import { relativeEventDate } from "./events/EventsPage";
import { digestWindow } from "./decks/digest";
import { previousMetaDay, rotationDateLabel } from "./deck/deckModel";

const zoneBefore = process.env.TZ;
afterAll(() => {
  process.env.TZ = zoneBefore;
});

describe.each(["UTC", "America/Los_Angeles", "Pacific/Kiritimati"])("in %s", (zone) => {
  it("counts event ages and previous days alike", () => {
    process.env.TZ = zone;
    const now = Date.UTC(2026, 9, 11, 12, 0);
    expect(new Date(now).getTimezoneOffset()).toBe(zone === "UTC" ? 0 : zone === "Pacific/Kiritimati" ? -840 : 420);
    expect(["2026-10-18", "2026-10-11", "2026-10-10", "2026-09-12", "2026-09-11"].map((d) => relativeEventDate(d, now))).toEqual([
      "today",
      "today",
      "yesterday",
      "29d ago",
      "2026-09-11",
    ]);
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
