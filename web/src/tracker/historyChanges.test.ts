import { describe, expect, it } from "vitest";
import { applyMatchChanges, type HistoryRecord } from "./historyChanges";

const m = (matchId: string, startedAt: number, extra: Record<string, unknown> = {}): HistoryRecord => ({ matchId, startedAt, ...extra });
const ids = (list: readonly HistoryRecord[]) => list.map((r) => r.matchId);
const none = { added: [], updated: [], removed: [] };

describe("applying a change answer to a held history", () => {
  // Held: newest first, b and c started together (b first in the history).
  const held = () => [m("d", 400), m("b", 200), m("c", 200), m("a", 100)];
  it.each([
    ["a new match, the newest", { ...none, added: [m("e", 500)] }, ["e", "d", "b", "c", "a"]],
    ["a match that started before others", { ...none, added: [m("x", 150)] }, ["d", "b", "c", "x", "a"]],
    ["a new match with a held start goes after those", { ...none, added: [m("x", 200)] }, ["d", "b", "c", "x", "a"]],
    ["several, newest first, two with one start", { ...none, added: [m("y", 600), m("x1", 50), m("x2", 50)] }, ["y", "d", "b", "c", "a", "x1", "x2"]],
    ["older than all", { ...none, added: [m("z", 1)] }, ["d", "b", "c", "a", "z"]],
    ["removed ids", { ...none, removed: ["b", "a"] }, ["d", "c"]],
    ["an update stays in its place among equal starts", { ...none, updated: [m("b", 200, { seen: [1] })] }, ["d", "b", "c", "a"]],
    ["an update with another start moves", { ...none, updated: [m("a", 300)] }, ["d", "a", "b", "c"]],
    ["a new match beside the repeat of a held one", { ...none, added: [m("e", 500), m("d", 400)] }, ["e", "d", "b", "c", "a"]],
    ["everything at once", { added: [m("e", 500)], updated: [m("c", 200, { seen: [2] })], removed: ["d"] }, ["e", "b", "c", "a"]],
  ])("%s", (_name, changes, expected) => {
    const list = held();
    const out = applyMatchChanges(list, changes);
    expect(ids(out)).toEqual(expected);
    expect(ids(list)).toEqual(["d", "b", "c", "a"]);
    expect(out).not.toBe(list);
    // The same answer again changes nothing more.
    expect(applyMatchChanges(out, changes)).toBe(out);
  });

  it.each([
    ["no changes", none],
    ["a removed id it never held", { ...none, removed: ["nobody"] }],
    ["a match it holds already, equal", { ...none, added: [m("b", 200)] }],
    ["an update equal to what it holds", { ...none, updated: [m("a", 100)] }],
  ])("answers the very same list for %s", (_name, changes) => {
    const list = held();
    expect(applyMatchChanges(list, changes)).toBe(list);
  });

  it("takes the new record of a held match that differs", () => {
    const list = held();
    const grown = m("c", 200, { seen: [7, 7] });
    const out = applyMatchChanges(list, { ...none, added: [grown] });
    expect(out[2]).toBe(grown);
  });
});
