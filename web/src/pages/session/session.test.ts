import { beforeEach, describe, expect, it } from "vitest";
import { recordCandidates, recordResolver } from "../../archetypes/fixtures.test-helpers";
import type { MetaBundle } from "../../meta/bundleTypes";
import { aMatch } from "../../testing/matches";
import { MemoryStorage } from "../../testing/memoryStorage";
import type { TrackedMatch } from "../../tracker/types";
import { opponentContext } from "../../archetypes/opponentContext";
import { coachNotes } from "./coach";
import { dismissWrap, readDismissedWraps, sessionWrap, WRAP_DISMISSED_KEY, wrapDetail, wrapTitle } from "./sessionWrap";

const MIN = 60_000;
// The pages' one context of opponents over the fixtures' cards.
const contextOf = (meta: MetaBundle | null) => opponentContext(meta, "bo1", { resolve: recordResolver, tags: new Map() });
const now = Date.UTC(2026, 5, 10, 20);

beforeEach(() => {
  (globalThis as { localStorage?: unknown }).localStorage = new MemoryStorage();
});

// Three decided matches, the newest ending `quiet` minutes before now.
function block(quiet: number, fields: Partial<TrackedMatch> = {}): TrackedMatch[] {
  return [
    aMatch({ endedAt: now - quiet * MIN, result: "win", deckId: "iz", deckName: "Izzet", myRank: "Gold 1", ...fields }),
    aMatch({ endedAt: now - (quiet + 15) * MIN, result: "loss", deckId: "iz", deckName: "Izzet", ...fields }),
    aMatch({ endedAt: now - (quiet + 30) * MIN, result: "win", deckId: "rd", deckName: "Mono Red", myRank: "Gold 2", ...fields }),
  ];
}

describe("the session wrap", () => {
  it.each([
    [19, false, 60_000],
    [20, true, null],
  ])("three decided matches, the last %d minutes ago: wrap %s", (quiet, shown, waitMs) => {
    const state = sessionWrap(block(quiet), now);
    expect(state.wrap !== null).toBe(shown);
    expect(state.waitMs).toBe(waitMs);
  });

  it("titles and details the block", () => {
    const { wrap } = sessionWrap(block(25), now);
    expect(wrapTitle(wrap!)).toBe("Session wrap · 2–1 (67%)");
    // Best deck: at least two decided matches in the window.
    expect(wrapDetail(wrap!)).toBe("3 matches this block · best: Izzet · Gold 2 → Gold 1");
    expect(wrap!.key).toBe(`${wrap!.fromMs}-${wrap!.toMs}-2-1`);
  });

  it.each([
    ["two decided matches and a draw", [...block(30).slice(0, 2), aMatch({ endedAt: now - 90 * MIN, result: "draw" })]],
    ["no matches", []],
    ["matches that never ended", block(30, { endedAt: 0 })],
  ])("shows nothing for %s", (_, matches) => {
    expect(sessionWrap(matches, now)).toEqual({ wrap: null, waitMs: null });
  });

  it("is not held back forever by a match that ends in the future", () => {
    const future = aMatch({ endedAt: now + 365 * 24 * 60 * MIN, result: "win" });
    const state = sessionWrap([future, ...block(25)], now);
    expect(state.wrap?.matchCount).toBe(3);
  });

  it("stays dismissed for its key; a new match in the same session makes a new one", () => {
    const first = sessionWrap(block(25), now).wrap!;
    dismissWrap(first.key);
    expect(readDismissedWraps()).toEqual([first.key]);
    const later = sessionWrap([aMatch({ endedAt: now + 20 * MIN, result: "win" }), ...block(25)], now + 45 * MIN).wrap!;
    expect(later.key).not.toBe(first.key);
    expect(readDismissedWraps()).not.toContain(later.key);
  });

  it("keeps the 30 newest dismissed keys and reads any other shape as none", () => {
    for (let i = 0; i < 35; i += 1) dismissWrap(`k${i}`);
    const kept = readDismissedWraps();
    expect(kept).toHaveLength(30);
    expect([kept[0], kept[29]]).toEqual(["k5", "k34"]);
    localStorage.setItem(WRAP_DISMISSED_KEY, "{\"k\": 1}");
    expect(readDismissedWraps()).toEqual([]);
    localStorage.setItem(WRAP_DISMISSED_KEY, "[1, \"k2\", null]");
    expect(readDismissedWraps()).toEqual(["k2"]);
  });
});

describe("the coach", () => {
  const AZ = [10, 11, 12];
  // The featured Standard board's first deck is the fixtures' Azorius Control.
  const meta = {
    formats: [{ id: "standard", name: "Standard", featured: true, bo1DeckIds: [recordCandidates[0].id], bo3DeckIds: [recordCandidates[0].id] }],
    decks: Object.fromEntries(recordCandidates.map((d) => [d.id, { ...d, format: d.format ?? "standard" }])),
  } as unknown as MetaBundle;

  const bo3 = (won: boolean[]): Partial<TrackedMatch> => ({ bestOf: 3, games: won.map((w) => ({ winningTeamId: w ? 1 : 2 })) });

  // 20 decided matches oldest first: a losing run against Azorius Control, and Bo3 matches that were
  // lost in game 1 and won after sideboarding.
  function history(): TrackedMatch[] {
    const out: TrackedMatch[] = [];
    for (let i = 0; i < 20; i += 1) {
      const cold = i >= 6 && i < 16;
      const result = cold ? "loss" : "win";
      const fields: Partial<TrackedMatch> = i < 4 ? { ...bo3([false, true, true]), result: "win" } : { result };
      out.push(aMatch({ endedAt: now - (20 - i) * 60 * MIN, deckId: `d${i % 5}`, deckName: `Deck ${i % 5}`, eventId: "Ladder", opponentSeen: cold ? AZ : undefined, ...fields }));
    }
    return out.reverse();
  }

  it("shows only the first three notes, in order, with one percent sign each", () => {
    const notes = coachNotes(history(), meta, "bo1", contextOf(meta));
    expect(notes.map((n) => [n.id, n.kind, n.nav])).toEqual([
      ["field-cold", "warning", "stats"],
      ["sideboard", "good", "stats"],
      ["cold-stretch", "warning", "stats"],
    ]);
    expect(notes.map((n) => n.label)).toEqual(["Cold vs Azorius Control", "Boards well", "Cold stretch"]);
    expect(notes[0].detail).toBe("0–10 (0%) · field #1 on today's board");
    expect(notes[1].detail).toBe("G1 0% → post 100% (4 Bo3 matches)");
    expect(notes[2].detail).toBe("Worst 10 · 0% (0–10)");
    for (const n of notes) expect(n.detail).not.toContain("%%");
  });

  it.each([
    ["a positive swing", [false, true, true], "Boards well", "good"],
    ["a negative swing", [true, false, false], "Boards poorly", "warning"],
  ])("notes %s after sideboarding", (_, won, label, kind) => {
    const list = Array.from({ length: 5 }, (_, i) => aMatch({ endedAt: now - i * MIN, ...bo3(won as boolean[]), result: won[1] ? "win" : "loss" }));
    const note = coachNotes(list, null, "bo1", contextOf(null)).find((n) => n.id === "sideboard");
    expect([note?.label, note?.kind]).toEqual([label, kind]);
  });

  it("counts only the featured format's matches against field #1", () => {
    const historic = history().map((m) => (m.opponentSeen ? { ...m, eventId: "Historic_Ladder" } : m));
    expect(coachNotes(historic, meta, "bo1", contextOf(meta)).map((n) => n.id)).not.toContain("field-cold");
  });

  it.each([
    [4, []],
    [5, ["main-list"]],
  ])("needs five decided matches: with %d gives %j", (n, ids) => {
    const list = Array.from({ length: 8 }, (_, i) => aMatch({ endedAt: now - i * MIN, deckId: "one", deckName: "Izzet", result: i < n ? "win" : "draw" }));
    const many = [...list, ...Array.from({ length: n >= 5 ? 3 : 0 }, (_, i) => aMatch({ endedAt: now - (20 + i) * MIN, deckId: "one", deckName: "Izzet", result: "loss" }))];
    expect(coachNotes(many, null, "bo1", contextOf(null)).map((x) => x.id)).toEqual(ids);
  });

  it("names the main list and opens Climb from a hot stretch", () => {
    const list = Array.from({ length: 12 }, (_, i) => aMatch({ endedAt: now - i * MIN, deckId: "one", deckName: " Izzet ", result: i < 9 ? "win" : "loss" }));
    const notes = coachNotes(list, null, "bo1", contextOf(null));
    expect(notes.map((n) => [n.label, n.detail, n.nav])).toEqual([
      ["Hot stretch", "Best 10 · 90% (9–1)", "climb"],
      ["Main list: Izzet", "9–3 (75%) over 12 games", "stats"],
    ]);
  });
});
