import { describe, expect, it } from "vitest";
import { CatalogueError } from "./catalogueCheck";
import { defaultFilter, type CardFilter } from "./filter";
import { id, tinyCatalogue, tinyUniverse } from "./testCatalogue.test-helpers";
import { Universe } from "./universe";

const u = tinyUniverse();
const named = (name: string) => {
  const out: number[] = [];
  for (let i = 0; i < u.count; i++) if (u.name(i) === name) out.push(i);
  return out;
};
const shownNames = (patch: Partial<CardFilter>) => {
  const mask = new Uint8Array(u.count);
  const n = u.applyFilter({ ...defaultFilter(), ...patch }, mask);
  const names = new Set<string>();
  mask.forEach((m, i) => m && names.add(u.name(i)));
  expect(names.size).toBeLessThanOrEqual(n);
  return [...names].sort();
};

describe("the catalogue's lookups", () => {
  it("reads each printing back through its columns and lists", () => {
    const [alpha] = named("Lightning Bolt");
    expect(u.uuid(alpha)).toBe(id(1));
    expect(u.set(alpha).code).toBe("lea");
    expect(u.artist(alpha)).toBe("Christopher Rush");
    expect(u.rarityName(alpha)).toBe("common");
    expect(u.released(alpha).toISOString()).toBe("1993-08-05T00:00:00.000Z");
    expect(u.year[alpha]).toBe(1993);
    expect(u.colorLetters(named("Fire // Ice")[0])).toEqual(["U", "R"]);
    expect(u.hasFlag(named("Sol Ring")[0], "reserved")).toBe(true);
    expect(u.hasFlag(alpha, "reprint")).toBe(false);
    expect(u.image(alpha, "small")).toBe(`https://cards.scryfall.io/small/front/0/0/${id(1)}.jpg`);
    expect(u.image(alpha, "png")).toBe(`https://cards.scryfall.io/png/front/0/0/${id(1)}.png`);
    expect(u.scryfallPage(alpha)).toBe(`https://scryfall.com/card/${id(1)}`);
  });

  it.each([
    [id(2), 1],
    [id(2).toUpperCase(), 1],
    [id(2).replace(/-/g, ""), 1],
    [id(2).replace(/-/g, "").slice(1), -1],
    ["ffffffff-0000-4000-8000-000000000002", -1],
    ["not an id at all, but 32 letters", -1],
  ])("finds the printing of id %s", (text, want) => {
    expect(u.indexOfUuid(text)).toBe(want);
  });

  it("names oracles by whole name first, by front face only when no whole name matches", () => {
    const fireIce = u.col.oracleIdx[named("Fire // Ice")[0]];
    expect(u.oraclesNamed("fire")).toEqual([fireIce]);
    expect(u.oraclesNamed("  FIRE // ICE ")).toEqual([fireIce]);
    expect(u.oraclesNamed("Treasure")).toHaveLength(2);
    expect(u.oraclesNamed("")).toEqual([]);
    expect(u.nameOfOracle(fireIce)).toBe("Fire // Ice");
    expect(u.nameOfOracle(9999)).toBe("");
  });

  it("finds sets by code in any case and lists a name's printings by release", () => {
    expect(u.indexOfSetCode(" M10 ")).toBe(2);
    expect(u.indexOfSetCode("zzz")).toBe(-1);
    const [alpha, m10] = named("Lightning Bolt");
    expect(u.printingsOf(m10)).toEqual([alpha, m10]);
  });
});

describe("search", () => {
  it("ranks a name that starts with the query, then one where it starts a word, then the rest", () => {
    expect(u.search("bolt").map((i) => u.name(i))).toEqual(["Bolt Bend", "Alchemy Bolt", "Lightning Bolt", "Thunderbolt"]);
  });

  it("gives each name's most popular printing, at most `limit`, and nothing for a blank query", () => {
    expect(u.search("lightning")).toEqual([named("Lightning Bolt")[1]]);
    expect(u.search("bolt", 2)).toHaveLength(2);
    expect(u.search("   ")).toEqual([]);
  });

  it("counts a word after a comma as a word start", () => {
    expect(u.search("the infinite").map((i) => u.name(i))).toEqual(["Ulamog, the Infinite Gyre"]);
  });
});

describe("applyFilter", () => {
  it.each<[string, Partial<CardFilter>, string[]]>([
    ["tokens hidden by default", {}, ["Alchemy Bolt", "Bolt Bend", "Counterspell", "Draco", "Fire // Ice", "Island", "Lightning Bolt", "Shivan Dragon", "Sol Ring", "Thunderbolt", "Ulamog, the Infinite Gyre"]],
    ["cmc [3, 30] keeps 16 and unknown", { cmc: [3, 30] }, ["Alchemy Bolt", "Bolt Bend", "Draco", "Fire // Ice", "Shivan Dragon", "Ulamog, the Infinite Gyre"]],
    ["cmc [3, 15] drops 16", { cmc: [3, 15] }, ["Alchemy Bolt", "Bolt Bend", "Fire // Ice", "Shivan Dragon", "Ulamog, the Infinite Gyre"]],
    ["U R any", { colors: new Set(["U", "R"]) }, ["Alchemy Bolt", "Bolt Bend", "Counterspell", "Fire // Ice", "Island", "Lightning Bolt", "Shivan Dragon", "Thunderbolt"]],
    ["U R exact", { colors: new Set(["U", "R"]), colorMatch: "exact" }, ["Fire // Ice"]],
    ["U R subset", { colors: new Set(["U", "R"]), colorMatch: "subset" }, ["Bolt Bend", "Counterspell", "Fire // Ice", "Island", "Lightning Bolt", "Shivan Dragon", "Thunderbolt"]],
    ["U with colourless", { colors: new Set(["U"]), includeColorless: true }, ["Counterspell", "Draco", "Fire // Ice", "Island", "Sol Ring", "Ulamog, the Infinite Gyre"]],
    ["types are an OR", { types: new Set(["creature", "land"]) }, ["Draco", "Island", "Shivan Dragon", "Ulamog, the Infinite Gyre"]],
    ["formats", { formats: new Set(["pioneer", "alchemy"]) }, ["Alchemy Bolt", "Bolt Bend"]],
    ["years", { years: [1994, 2009] }, ["Draco", "Fire // Ice", "Lightning Bolt", "Thunderbolt", "Ulamog, the Infinite Gyre"]],
    ["query", { query: " BOLT " }, ["Alchemy Bolt", "Bolt Bend", "Lightning Bolt", "Thunderbolt"]],
    ["reprints and digital hidden", { query: "bolt", hideReprints: true, hideDigital: true }, ["Bolt Bend", "Lightning Bolt", "Thunderbolt"]],
    ["tokens shown", { hideTokens: false, types: new Set(["token"]) }, ["Treasure"]],
    ["rarities", { rarities: new Set([3]) }, ["Ulamog, the Infinite Gyre"]],
    ["sets", { sets: new Set([1]) }, ["Draco", "Thunderbolt"]],
  ])("%s", (_, patch, names) => {
    expect(shownNames(patch)).toEqual(names);
  });

  it("keeps the oracles asked for and answers the count of ones it wrote", () => {
    const bolt = u.col.oracleIdx[named("Lightning Bolt")[0]];
    const mask = new Uint8Array(u.count).fill(7);
    expect(u.applyFilter({ ...defaultFilter(), oracles: new Set([bolt]) }, mask)).toBe(2);
    expect([...mask].filter((m) => m === 1)).toHaveLength(2);
    expect([...mask].every((m) => m === 0 || m === 1)).toBe(true);
  });
});

describe("the check at load", () => {
  type Damage = (meta: Record<string, any>, bin: Uint8Array) => Uint8Array | void;
  const cases: [string, Damage, RegExp][] = [
    ["another version", (m) => void (m.version = 3), /^Data format v3 but this build expects v4\. Rebuild/],
    ["no version", (m) => void delete m.version, /"version" is missing/],
    ["no count", (m) => void delete m.count, /"count" is missing/],
    ["a count in text", (m) => void (m.count = "14"), /"count" is not a whole number/],
    ["names not texts", (m) => void (m.names[0] = 5), /"names" is not a list of texts/],
    ["no artists", (m) => void delete m.artists, /"artists" is missing/],
    ["sets that hold fewer printings than the count", (m) => void (m.sets[0].count -= 1), /the sets hold 13 printings, not the 14/],
    ["a set type outside the list", (m) => void (m.sets[0].type = 99), /set 0 has set type 99/],
    ["no stats", (m) => void delete m.stats, /"stats" is missing/],
    ["a column missing", (m) => void delete m.columns.price, /column "price" is missing/],
    ["a column of another type", (m) => void (m.columns.setIdx.type = "u32"), /column "setIdx" has type "u32", not "u16"/],
    ["a column not aligned", (m) => void (m.columns.price.offset += 2), /column "price" starts at \d+, not a multiple of 4/],
    ["a column shorter than the count", (m) => void (m.columns.flags.length -= 1), /column "flags" holds 13 values, not 14/],
    ["ids not 16 bytes each", (m) => void (m.columns.ids.length = 14), /column "ids" holds 14 values, not 224/],
    ["a bin cut short", (_, bin) => bin.slice(0, bin.length - 3), /universe\.bin is damaged: column "flags" ends at byte \d+ of a \d+-byte file/],
    ["a bin longer than its header", (_, bin) => new Uint8Array([...bin, 0, 0, 0, 0]), /the file is \d+ bytes but its header describes \d+/],
    ["a name index outside the names", (m, bin) => void new DataView(bin.buffer).setUint32(m.columns.nameIdx.offset, 500, true), /printing 0 has nameIdx 500, outside the \d+ of "names"/],
    ["a set index outside the sets", (m, bin) => void new DataView(bin.buffer).setUint16(m.columns.setIdx.offset + 2, 5, true), /printing 1 has setIdx 5/],
    ["a rarity outside the list", (m, bin) => void (bin[m.columns.rarity.offset + 3] = 6), /printing 3 has rarity 6/],
    ["an oracle id past the count", (m) => void (m.stats.oracleCount = 3), /has oracleIdx \d+, outside the 3 of stats "oracleCount"/],
  ];
  it.each(cases)("refuses %s", (_, damage, message) => {
    const { meta, bin } = tinyCatalogue();
    const copy = JSON.parse(JSON.stringify(meta));
    const bytes = damage(copy, bin) ?? bin;
    expect(() => new Universe(copy, bytes)).toThrow(CatalogueError);
    expect(() => new Universe(copy, bytes)).toThrow(message);
  });

  it("reads prices that are not a finite amount of at least 0 as 0", () => {
    const { meta, bin } = tinyCatalogue();
    const view = new DataView(bin.buffer);
    [NaN, -3, Infinity, -Infinity].forEach((p, k) => view.setFloat32(meta.columns.price.offset + 4 * k, p, true));
    const loaded = new Universe(meta, bin);
    expect([...loaded.col.price.subarray(0, 5)]).toEqual([0, 0, 0, 0, Math.fround(0)]);
  });

  it("takes bytes that start unaligned in their buffer", () => {
    const { meta, bin } = tinyCatalogue();
    const shifted = new Uint8Array(bin.length + 1);
    shifted.set(bin, 1);
    expect(new Universe(meta, shifted.subarray(1)).name(3)).toBe("Thunderbolt");
  });
});
