import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { aMatch } from "../testing/matches";
import { currentSession, periodSummary, sessionPeriod, todayPeriod, weekLabel } from "./periods";
import { localDate, localDateTime, relativeTime, seasonKey, seasonKeyReader, seasonLabel } from "./time";

// The two zones furthest apart: a stamp near a UTC month end lies in different local months.
describe.each(["Pacific/Kiritimati", "America/Los_Angeles"])("in %s", (zone) => {
  const saved = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = zone;
  });
  afterAll(() => {
    process.env.TZ = saved;
  });

  const lateJuneUtc = Date.UTC(2026, 5, 30, 15, 0);
  const plus14 = zone === "Pacific/Kiritimati";

  it("takes a match's season from its local month", () => {
    expect(seasonKey(lateJuneUtc)).toBe(plus14 ? "2026-07" : "2026-06");
    expect(seasonKey(Date.UTC(2026, 0, 1, 5))).toBe(plus14 ? "2026-01" : "2025-12");
  });

  it("reads season keys across month ends the same with the one-pass reader", () => {
    const read = seasonKeyReader();
    const start = Date.UTC(2026, 1, 26);
    for (let ms = start; ms < start + 6 * 86_400_000; ms += 1_800_000) expect(read(ms)).toBe(seasonKey(ms));
    expect(read(Number.NaN)).toBe("");
  });

  it("labels the current season and others by month", () => {
    expect(seasonLabel(seasonKey(lateJuneUtc), lateJuneUtc)).toBe("This season");
    expect(seasonLabel("2025-03", lateJuneUtc)).toMatch(/2025/);
  });

  it("counts today from the local midnight", () => {
    const now = Date.UTC(2026, 5, 30, 12, 0);
    const midnight = new Date(now);
    midnight.setHours(0, 0, 0, 0);
    expect(todayPeriod(now).from).toBe(midnight.getTime());
    expect(new Date(todayPeriod(now).from).getHours()).toBe(0);
  });

  it("shows stamps past the date range as a dash", () => {
    expect(localDate(8.64e15 + 1)).toBe("—");
    expect(localDateTime(Number.MAX_SAFE_INTEGER)).toBe("—");
    expect(seasonKey(Number.MAX_SAFE_INTEGER)).toBe("");
    expect(relativeTime(Number.MAX_SAFE_INTEGER, 0)).toBe("—");
  });
});

describe("relative time", () => {
  const now = 1_000_000_000_000;
  it.each([
    [now - 59_999, "just now"],
    [now + 5_000, "just now"],
    [now - 60_000, "1m ago"],
    [now - 3_599_999, "59m ago"],
    [now - 3_600_000, "1h ago"],
    [now - 86_399_999, "23h ago"],
    [now - 86_400_000, "1d ago"],
    [now - 29 * 86_400_000, "29d ago"],
  ])("%d reads %j", (ms, text) => {
    expect(relativeTime(ms, now)).toBe(text);
  });

  it("falls back to the local date from 30 days", () => {
    expect(relativeTime(now - 30 * 86_400_000, now)).toBe(localDate(now - 30 * 86_400_000));
  });
});

describe("periods", () => {
  const at = (h: number, m = 0) => Date.UTC(2026, 5, 10, h, m);
  it("breaks a session at a gap above three hours", () => {
    const list = [aMatch({ endedAt: at(16), startedAt: at(15, 50) }), aMatch({ endedAt: at(12, 59) }), aMatch({ endedAt: at(10) })];
    expect(sessionPeriod(list)).toEqual({ from: at(15, 50), to: at(16) });
    const close = [aMatch({ endedAt: at(13), startedAt: at(12, 50) }), aMatch({ endedAt: at(10), startedAt: 0 })];
    expect(sessionPeriod(close)).toEqual({ from: at(10), to: at(13) });
    expect(sessionPeriod([], 77)).toEqual({ from: 77, to: 77 });
  });

  // The session as a walk back over the whole list in end order, which `sessionPeriod` answers from
  // its ends counted into buckets.
  function wholeWalk(matches: readonly { startedAt: number; endedAt: number }[], now: number) {
    const sorted = matches.filter((m) => m.endedAt > 0).sort((a, b) => a.endedAt - b.endedAt);
    if (sorted.length === 0) return { from: now, to: now };
    let first = sorted.length - 1;
    while (first > 0 && sorted[first].endedAt - sorted[first - 1].endedAt <= 10_800_000) first -= 1;
    const start = sorted[first];
    return { from: start.startedAt > 0 ? start.startedAt : start.endedAt, to: sorted[sorted.length - 1].endedAt };
  }
  const hour = 3_600_000;
  // Ends `gaps` apart (hours, newest first), each match started ten minutes before its end unless told.
  const spaced = (gaps: number[], startOf = (i: number) => i * 7) => {
    let end = at(23);
    return gaps.map((gap, i) => {
      end -= gap * hour;
      return { matchId: `m${i}`, endedAt: end, startedAt: startOf(i) === 0 ? 0 : end - 600_000 - startOf(i) };
    });
  };
  it.each([
    ["one match", spaced([0])],
    ["a session in the last day", spaced([0, 1, 2, 0.5, 5, 1])],
    ["a session longer than the first look back", spaced(Array.from({ length: 40 }, () => 2.9))],
    ["a session reaching the look's edge, then a gap", spaced([...Array.from({ length: 8 }, () => 3), 3.01, 1])],
    ["a gap of exactly three hours", spaced([0, 3, 3, 3.0001])],
    ["one gap in a year of close play", spaced([0, 4, ...Array.from({ length: 3000 }, () => 2.9)])],
    ["equal ends, the first in list order starting the session", spaced([0, 0, 0, 5], (i) => (i === 1 ? 0 : i * 60_000))],
    ["ends out of list order, unended matches", [...spaced([0, 2, 1, 4]).reverse(), { matchId: "x", endedAt: 0, startedAt: at(1) }, { matchId: "y", endedAt: Number.NaN, startedAt: 5 }]],
    ["nothing ended", [{ matchId: "x", endedAt: 0, startedAt: at(1) }]],
    ["an end at infinity", [...spaced([0, 1]), { matchId: "z", endedAt: Infinity, startedAt: at(2) }]],
    ["ends on bucket edges", [0, 1, 2, 3, 4, 6.5, 7].map((h, i) => ({ matchId: `e${i}`, endedAt: Date.UTC(2026, 5, 10, 23) - h * hour, startedAt: 1 + i }))],
  ])("finds the session of %s as a walk over the whole list does", (_, list) => {
    expect(sessionPeriod(list, at(23, 30))).toEqual(wholeWalk(list, at(23, 30)));
  });

  it("tells the session going on as the list's past matches do, at any time, asked again of the same list", () => {
    const list = spaced([0, 1, 2, 5, 1]).map((m) => aMatch(m));
    const newestEnd = list[0].endedAt;
    // Before the newest end (a clock set back), at it, within three hours after, and long after.
    for (const now of [newestEnd - 1.5 * hour, newestEnd - 3 * hour, newestEnd, newestEnd + 2 * hour, newestEnd + 4 * hour]) {
      const period = wholeWalk(list.filter((m) => m.endedAt <= now), now);
      const expected = now - period.to > 10_800_000 ? { from: now, to: now } : period;
      expect(currentSession(list, now)).toEqual(expected);
      expect(currentSession(list, now)).toEqual(expected);
    }
    expect(currentSession([], 77)).toEqual({ from: 77, to: 77 });
  });

  it("takes the rank change in play order from a newest-first list", () => {
    const list = [
      aMatch({ endedAt: at(12), myRank: "Gold 1" }),
      aMatch({ endedAt: at(11), myRank: "" }),
      aMatch({ endedAt: at(10), myRank: "Gold 3" }),
    ];
    const s = periodSummary(list, { from: at(0), to: at(23) });
    expect([s.startRank, s.endRank, s.rankChange]).toEqual(["Gold 3", "Gold 1", "Gold 3 → Gold 1"]);
    const held = periodSummary([aMatch({ endedAt: at(2), myRank: "Mythic 50.2%" }), aMatch({ endedAt: at(1), myRank: "Mythic 50.6%" })], {
      from: at(0),
      to: at(3),
    });
    expect(held.rankChange).toBe("rank held");
  });

  it("names best and worst decks only among decks of two or more decided games", () => {
    const list = [
      aMatch({ deckId: "a", deckName: "Azorius", result: "win" }),
      aMatch({ deckId: "a", result: "win" }),
      aMatch({ deckId: "b", deckName: "Boros", result: "loss" }),
      aMatch({ deckId: "b", deckName: "  ", result: "win" }),
      aMatch({ deckId: "c", result: "loss" }),
      aMatch({ deckId: "a", result: "draw" }),
    ];
    const s = periodSummary(list, { from: 0, to: Number.MAX_SAFE_INTEGER });
    expect([s.wins, s.losses, s.draws, s.games]).toEqual([3, 2, 1, 6]);
    expect(s.bestDeck?.name).toBe("Azorius");
    expect(s.worstDeck?.name).toBe("Boros");
    expect(weekLabel(s)).toBe("This week: 60% WR · 3–2");
    const singles = periodSummary([aMatch({ deckId: "x" }), aMatch({ deckId: "y", result: "loss" })], { from: 0, to: Number.MAX_SAFE_INTEGER });
    expect([singles.bestDeck, singles.worstDeck]).toEqual([null, null]);
    expect(weekLabel(periodSummary([], { from: 0, to: 1 }))).toBe("No matches this week");
  });
});
