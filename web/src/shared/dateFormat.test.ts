import { afterEach, describe, expect, it } from "vitest";
import { dateFormat } from "./dateFormat";

describe("kept date formatters", () => {
  const stamp = Date.UTC(2026, 6, 4, 18, 5);
  it.each([
    ["the page's date", undefined, undefined, (d: Date) => d.toLocaleDateString()],
    ["date and time, medium and short", undefined, { dateStyle: "medium", timeStyle: "short" }, (d: Date) =>
      d.toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" })],
    ["German month and year", "de-DE", { month: "short", year: "numeric" }, (d: Date) =>
      d.toLocaleDateString("de-DE", { month: "short", year: "numeric" })],
    ["a day in UTC", "en-GB", { month: "short", day: "numeric", year: "numeric", timeZone: "UTC" }, (d: Date) =>
      d.toLocaleDateString("en-GB", { month: "short", day: "numeric", year: "numeric", timeZone: "UTC" })],
  ] as const)("write %s as the date's own method does", (_name, locale, options, own) => {
    expect(dateFormat(locale, options as Intl.DateTimeFormatOptions | undefined).format(stamp)).toBe(own(new Date(stamp)));
  });

  it("is made once per locale and options, and apart for other options", () => {
    const a = dateFormat("en-US", { month: "short", day: "numeric" });
    expect(dateFormat("en-US", { month: "short", day: "numeric" })).toBe(a);
    expect(dateFormat("en-US", { month: "long", day: "numeric" })).not.toBe(a);
    expect(dateFormat("fr-FR", { month: "short", day: "numeric" })).not.toBe(a);
  });

  describe("across a change of the system's time zone", () => {
    const zoneBefore = process.env.TZ;
    afterEach(() => {
      process.env.TZ = zoneBefore;
    });
    it("writes the day of the zone in force", () => {
      const lateEvening = Date.UTC(2026, 9, 11, 23, 30);
      const day = { month: "short", day: "numeric" } as const;
      process.env.TZ = "America/Los_Angeles";
      expect(dateFormat("en-US", day).format(lateEvening)).toBe("Oct 11");
      process.env.TZ = "Europe/Berlin";
      expect(dateFormat("en-US", day).format(lateEvening)).toBe("Oct 12");
    });
  });

  it("refuses a tag no locale has, as the date's method does", () => {
    expect(() => dateFormat("not a tag!")).toThrow(RangeError);
  });
});
