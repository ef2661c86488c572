import { describe, expect, it } from "vitest";
import { readValidMetaBundle } from "../meta/bundleReader";
import { parseArenaNameTable } from "../cards/arena/nameTable";
import { readMetaHistory } from "../meta/historyReader";
import { computeMetaDiff, saveMetaSnapshot } from "../meta/metaDiff";
import { decksForMode, normalizeMetaBundle } from "../meta/metaModel";
import { readSetsBundle } from "../meta/setsReader";
import { installMemoryStorage } from "./memoryStorage";
import { buildSiteFixture, LARGE_SITE_PRESET } from "./siteFixture";

const sum = (lines: { count: number }[]) => lines.reduce((n, l) => n + l.count, 0);

describe("generated site", () => {
  const fixture = buildSiteFixture({ seed: 9, days: 6 });
  const read = (path: string) => JSON.parse(fixture.files.get(path)!) as unknown;

  it("is the same for the same seed and differs for another", () => {
    expect(buildSiteFixture({ seed: 9, days: 6 }).files).toEqual(fixture.files);
    expect(buildSiteFixture({ seed: 10, days: 6 }).files.get("/meta/latest.json")).not.toBe(fixture.files.get("/meta/latest.json"));
  });

  it("publishes valid bundles of 60-card lists with 15-card sideboards, boards of eight and off-meta decks", () => {
    for (const date of fixture.dates) {
      const bundle = readValidMetaBundle(read(`/meta/${date}.json`))!;
      expect(bundle.date).toBe(date);
      for (const format of bundle.formats) for (const mode of ["bo1", "bo3"]) expect(decksForMode(format, mode, bundle.decks)).toHaveLength(8);
      for (const deck of Object.values(bundle.decks)) {
        expect(sum(deck.mainboard)).toBe(60);
        expect(sum(deck.sideboard)).toBe(15);
      }
      expect(Object.values(bundle.decks).some((d) => d.offMeta && d.rank === undefined)).toBe(true);
    }
  });

  it("drifts the boards from day to day, and the history follows them", () => {
    installMemoryStorage();
    let moved = 0;
    let entered = 0;
    for (const date of fixture.dates) {
      const bundle = normalizeMetaBundle(readValidMetaBundle(read(`/meta/${date}.json`))!);
      const diff = computeMetaDiff(bundle);
      saveMetaSnapshot(bundle);
      moved += diff.changes.filter((c) => c.rose.length > 0).length;
      entered += diff.changes.filter((c) => c.entered.length > 0 && c.left.length > 0).length;
    }
    expect(moved).toBeGreaterThan(0);
    expect(entered).toBeGreaterThan(0);
    const history = readMetaHistory(read("/meta/history.json"))!;
    const latest = readValidMetaBundle(read("/meta/latest.json"))!;
    const todays = history.points.filter((p) => p.date === fixture.today && p.format === "standard" && p.mode === "bo1").map((p) => p.archetype);
    expect(todays).toEqual(decksForMode(latest.formats[0], "bo1", latest.decks).map((d) => d.name));
  });

  it("has cards the cleaner, the land tests and the import text care about", () => {
    const decks = Object.values(readValidMetaBundle(read("/meta/latest.json"))!.decks);
    const lines = decks.flatMap((d) => d.mainboard);
    expect(lines.some((l) => l.name.includes(" // ") && l.layout)).toBe(true);
    expect(lines.some((l) => l.land && l.type === undefined)).toBe(true);
    expect(decks.some((d) => /Representative| on MTGGoldfish/.test(d.description))).toBe(true);
    const normalised = normalizeMetaBundle(readValidMetaBundle(read("/meta/latest.json"))!);
    expect(Object.values(normalised.decks).some((d) => /Representative| on MTGGoldfish/.test(d.description))).toBe(false);
  });

  it("lists old, future, unlisted and ladder-summary tournaments among recent ones", () => {
    const t = readValidMetaBundle(read("/meta/latest.json"))!.tournaments;
    expect(t.some((x) => x.id.endsWith("-meta") && x.source === "untapped")).toBe(true);
    expect(t.some((x) => x.url.includes("example-unlisted"))).toBe(true);
    expect(t.some((x) => x.date < "2026-06-01")).toBe(true);
    expect(t.some((x) => x.date > "2026-10-18")).toBe(true);
    expect(new Set(t.map((x) => x.formatId))).toEqual(new Set(["standard", "pioneer", null]));
  });

  it("bans and rotates cards that decks play, and shares one card table with the id table", () => {
    const sets = readSetsBundle(read("/meta/sets.json"))!;
    const deckNames = new Set(
      Object.values(readValidMetaBundle(read("/meta/latest.json"))!.decks).flatMap((d) => d.mainboard.map((l) => l.name.toLowerCase())),
    );
    expect(sets.formats!.standard!.rotation!.cardNames.every((n) => deckNames.has(n))).toBe(true);
    expect(sets.formats!.standard!.bans!.every((b) => deckNames.has(b.name.toLowerCase()))).toBe(true);
    const table = parseArenaNameTable(read("/meta/arena-names.json"));
    expect(table.size).toBeGreaterThan(0);
    for (const facts of table.values()) expect(fixture.cards.get(facts.name.toLowerCase())).toBeDefined();
    for (const code of fixture.setCodes) expect(fixture.files.has(`/meta/sets/${code}.json`)).toBe(true);
  });
});

describe("large preset", () => {
  it("holds 1,000 decks and 2,000 tournaments", () => {
    const fixture = buildSiteFixture(LARGE_SITE_PRESET);
    const bundle = readValidMetaBundle(JSON.parse(fixture.files.get("/meta/latest.json")!))!;
    expect(Object.keys(bundle.decks)).toHaveLength(1000);
    expect(bundle.tournaments).toHaveLength(2000);
  });
});
