import { describe, expect, it } from "vitest";
import type { FetchLike } from "../../site/siteFetch";
import { arenaNameEntry, createNameTableLoader, NAME_TABLE_MAX_BYTES, parseArenaNameTable } from "./nameTable";

describe("card-name table values", () => {
  const none = { cmc: null, colorIdentity: [], manaCost: null, isLand: false, scryfallId: null, typeLine: null };
  it.each([
    ["a plain name", " Forest ", { name: "Forest", ...none }],
    ["a blank name", "   ", undefined],
    ["an object without a name", { c: 2 }, undefined],
    ["a name that is not text", { n: 7 }, undefined],
    [
      "a full object",
      { n: "Sunlit Verdict", c: 5, i: "WX w", m: "{3}{W}{W}", s: "AEC5D380-D354-4750-931A-6C91853E2EDC", t: "Sorcery", l: 0 },
      { name: "Sunlit Verdict", cmc: 5, colorIdentity: ["W"], manaCost: "{3}{W}{W}", isLand: false, scryfallId: "aec5d380-d354-4750-931a-6c91853e2edc", typeLine: "Sorcery" },
    ],
    ["a land by 1", { n: "Skyline Citadel", l: 1 }, { ...none, name: "Skyline Citadel", isLand: true }],
    ["a land by true", { n: "Skyline Citadel", l: true }, { ...none, name: "Skyline Citadel", isLand: true }],
    ["markup stays literal text", { n: "<img src=x onerror=alert(1)>" }, { ...none, name: "<img src=x onerror=alert(1)>" }],
    ["an id that is not a UUID never becomes one", { n: "A", s: "../../evil" }, { ...none, name: "A" }],
    ["a mana value that is not finite or not a number", { n: "A", c: Infinity }, { ...none, name: "A" }],
    ["a mana value as text", { n: "A", c: "3" }, { ...none, name: "A" }],
    ["junk in the identity", { n: "A", i: ["W"], m: "  ", t: 5 }, { ...none, name: "A" }],
    ["identity letters in order, once", { n: "A", i: "GRRW" }, { ...none, name: "A", colorIdentity: ["W", "R", "G"] }],
    ["control characters in a name", { n: "Bad\u0000\nName" }, { ...none, name: "Bad Name" }],
    ["a list", ["Forest"], undefined],
  ])("%s", (_label, value, entry) => expect(arenaNameEntry(value)).toEqual(entry));

  it("keeps only keys that are game card ids", () => {
    const raw = JSON.parse(
      '{"1":"One","abc":"Letters","-2":"Negative","1.5":"Fraction","01":"Padded","4294967296":"Too big","4294967295":"Max","__proto__":"Proto","7":{"n":"Seven","c":1e999}}',
    ) as unknown;
    const table = parseArenaNameTable(raw);
    expect([...table.keys()].sort((a, b) => a - b)).toEqual([1, 7, 4294967295]);
    expect(table.get(7)).toMatchObject({ name: "Seven", cmc: null });
    expect(parseArenaNameTable([{ n: "x" }]).size).toBe(0);
    expect(parseArenaNameTable("text").size).toBe(0);
  });

  it("reads names and facts by game card id, ignoring unusable keys and entries", () => {
    const id = "aec5d380-d354-4750-931a-6c91853e2edc";
    const none = { cmc: null, colorIdentity: [], manaCost: null, isLand: false, scryfallId: null, typeLine: null };
    const table = parseArenaNameTable({
      "100": "Forest",
      "101": { n: "Overgrown Tomb", l: 1, i: "BGX", c: 0, s: id, t: "Land — Swamp Forest" },
      "102": { n: "  " },
      "103": { n: "Bolt", l: "yes", c: "1", s: "nope" },
      "1e3": "Exponent",
      "-4": "Negative",
      abc: "Letters",
      "99999999999": "Too big",
      "104": 7,
    });
    expect([...table.keys()]).toEqual([100, 101, 103]);
    expect(table.get(100)).toEqual({ ...none, name: "Forest" });
    expect(table.get(101)).toEqual({ ...none, name: "Overgrown Tomb", isLand: true, colorIdentity: ["B", "G"], cmc: 0, scryfallId: id, typeLine: "Land — Swamp Forest" });
    expect(table.get(103)).toEqual({ ...none, name: "Bolt" });
  });
});

describe("loading the card-name table", () => {
  const sites = ["https://site.test", "https://mirror.test"];
  const jsonAnswer = (value: unknown) => new Response(JSON.stringify(value), { status: 200 });

  it("takes the mirror when the site fails, and shares one load", async () => {
    const calls: string[] = [];
    const fetch: FetchLike = async (url) => {
      calls.push(url);
      return url.startsWith("https://site.test") ? new Response("down", { status: 503 }) : jsonAnswer({ "5": "Five" });
    };
    const load = createNameTableLoader({ sites, fetch });
    const [a, b] = await Promise.all([load(), load()]);
    expect(a).toBe(b);
    expect(a.get(5)?.name).toBe("Five");
    expect(calls).toEqual(["https://site.test/meta/arena-names.json", "https://mirror.test/meta/arena-names.json"]);
    await load();
    expect(calls).toHaveLength(2);
  });

  it.each([
    ["not JSON", () => new Response("<html>", { status: 200 })],
    ["a JSON list", () => jsonAnswer([1, 2])],
    ["a network failure", () => Promise.reject(new TypeError("offline"))],
    ["a declared length over the limit", () => new Response("{}", { status: 200, headers: { "content-length": String(NAME_TABLE_MAX_BYTES + 1) } })],
  ])("treats %s as no table, tries the next host, and never retries", async (_label, bad) => {
    let count = 0;
    const load = createNameTableLoader({
      sites,
      fetch: async () => {
        count++;
        return bad();
      },
    });
    expect((await load()).size).toBe(0);
    expect((await load()).size).toBe(0);
    expect(count).toBe(2);
  });

  it("stops reading an endless body at the limit", async () => {
    let pulled = 0;
    let cancelled = false;
    const chunk = new Uint8Array(1024 * 1024).fill(0x20);
    const endless = () =>
      new Response(
        new ReadableStream<Uint8Array>({
          pull(controller) {
            pulled++;
            controller.enqueue(chunk);
          },
          cancel() {
            cancelled = true;
          },
        }),
        { status: 200 },
      );
    const load = createNameTableLoader({ sites: sites.slice(0, 1), fetch: async () => endless() });
    expect((await load()).size).toBe(0);
    expect(cancelled).toBe(true);
    expect(pulled).toBeLessThanOrEqual(NAME_TABLE_MAX_BYTES / chunk.byteLength + 2);
  });
});
