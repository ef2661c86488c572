// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import { DECK_RUNS_KEY, MATCHUP_NOTES_KEY, readDeckRuns, taggedOpponentCount, writeDeckRuns } from "./localTables";

beforeEach(() => localStorage.clear());

describe("stored tracker tables", () => {
  it.each([
    ["missing", null, []],
    ["an array", "[1,2]", []],
    ["no JSON", "{", []],
    ["text starts", JSON.stringify({ a: "123", b: 5 }), [["b", 5]]],
    ["odd keys", '{"__proto__":1,"":2,"constructor":3}', [["__proto__", 1], ["", 2], ["constructor", 3]]],
  ])("fresh runs read from %s", (_name, stored, entries) => {
    if (stored !== null) localStorage.setItem(DECK_RUNS_KEY, stored);
    expect([...readDeckRuns()]).toEqual(entries);
  });

  it("writes fresh runs whole, odd keys included", () => {
    writeDeckRuns(new Map([["__proto__", 10], ["", 20]]));
    expect([...readDeckRuns()]).toEqual([["__proto__", 10], ["", 20]]);
  });

  it.each([
    ["not an object", '"notes"', 0],
    ["an array", '[{"tag":"Burn"}]', 0],
    ["tags blank or missing", JSON.stringify({ a: { tag: " " }, b: {}, c: null, d: { tag: 5 } }), 0],
    ["two tags", JSON.stringify({ a: { tag: "Burn" }, "": { tag: "Control" }, c: { tag: "" } }), 2],
  ])("tagged opponents with notes %s", (_name, stored, count) => {
    localStorage.setItem(MATCHUP_NOTES_KEY, stored);
    expect(taggedOpponentCount()).toBe(count);
  });
});
