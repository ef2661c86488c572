import { describe, expect, it } from "vitest";
import { readSetsBundle, type BanEntry, type SetsBundle } from "../meta/setsReader";
import { buildSetsFixture } from "../testing/setsFixture";
import {
  banChanges,
  banNamesPreview,
  banSignature,
  banSummary,
  needsBanBaseline,
  nextBanSnapshot,
  type BanChange,
  type BanSnapshot,
} from "./banDiff";
import { cardSnapshotOf, compactSetsBundle, newCardsByCode, releaseAlert } from "./newsModel";
import { galleryCards, isLegalIn, nextArenaDropDays, setPulseKey, setPulses, setsReleasingTomorrow } from "./setsModel";

const ban = (name: string): BanEntry => ({ name, setCode: "zqc" });
const withBans = (standard?: string[], pioneer?: string[]): SetsBundle => ({
  date: "2026-10-11",
  sets: [],
  formats: {
    ...(standard ? { standard: { sets: [], bans: standard.map(ban) } } : {}),
    ...(pioneer ? { pioneer: { sets: [], bans: pioneer.map(ban) } } : {}),
  },
});
const names = (changes: BanChange[]) => changes.map((c) => ({ format: c.format, added: c.added.map((b) => b.name), removed: c.removed }));

describe("ban changes", () => {
  it.each<[string, SetsBundle, BanSnapshot | undefined, ReturnType<typeof names>]>([
    ["no snapshot: nothing to compare", withBans(["A"]), undefined, []],
    ["a format without a baseline", withBans(["A"], ["B"]), { standard: ["a"] }, []],
    ["the same lists", withBans(["A", "B"], []), { standard: ["a", "b"], pioneer: [] }, []],
    [
      "one Standard ban and one Pioneer unban",
      withBans(["Old", "Fresh Ban"], ["Kept"]),
      { standard: ["old"], pioneer: ["gone", "kept"] },
      [
        { format: "standard", added: ["Fresh Ban"], removed: [] },
        { format: "pioneer", added: [], removed: ["gone"] },
      ],
    ],
    ["case and blanks do not make a change", withBans(["  Up the   BEANSTALK "]), { standard: ["up the beanstalk"] }, []],
    ["a name listed twice counts once", withBans(["Bolt", "bolt ", "BOLT"]), { standard: [] }, [{ format: "standard", added: ["Bolt"], removed: [] }]],
    ["empty names are skipped", withBans(["", "  ", "A"]), { standard: ["a"] }, []],
    ["a list the bundle lacks changes nothing", withBans(undefined, ["B"]), { standard: ["a"], pioneer: ["b"] }, []],
  ])("%s", (_, bundle, snapshot, expected) => {
    expect(names(banChanges(bundle, snapshot))).toEqual(expected);
  });

  it.each<[string, BanSnapshot, SetsBundle | null, string]>([
    ["the snapshot's spelling", { pioneer: ["veiled scholar"], spelled: { "veiled scholar": "Veiled Scholar" } }, null, "Veiled Scholar"],
    ["the previous bundle's spelling", { pioneer: ["veiled scholar"] }, withBans([], ["Veiled  Scholar "]), "Veiled Scholar"],
    ["the snapshot before the previous bundle", { pioneer: ["veiled scholar"], spelled: { "veiled scholar": "Veiled Scholar" } }, withBans([], ["VEILED SCHOLAR"]), "Veiled Scholar"],
    ["no spelling known", { pioneer: ["veiled scholar"] }, withBans([], []), "veiled scholar"],
  ])("names a lifted ban by %s", (_, snapshot, previous, name) => {
    const changes = banChanges(withBans(undefined, ["Ember Lattice"]), snapshot, previous);
    expect(names(changes)).toEqual([{ format: "pioneer", added: ["Ember Lattice"], removed: [name] }]);
    expect(banNamesPreview(changes)).toEqual(["Ember Lattice", name]);
    // The alert is remembered by the names, however they are spelled.
    expect(banSignature(changes)).toBe("pioneer:+ember lattice:-veiled scholar");
  });

  it("keeps the feed's spelling of every listed name in the next snapshot", () => {
    expect(nextBanSnapshot(withBans(["Up the  Beanstalk"]), { pioneer: ["x"], spelled: { x: "X", gone: "Gone" } })).toEqual({
      standard: ["up the beanstalk"],
      pioneer: ["x"],
      spelled: { "up the beanstalk": "Up the Beanstalk", x: "X" },
    });
  });

  it("reads the summary, the signature and the preview of a change", () => {
    const changes = banChanges(withBans(["Old", "Fresh Ban"], ["Kept"]), { standard: ["old"], pioneer: ["gone", "kept"] });
    expect(banSummary(changes)).toBe("Standard: 1 banned · Pioneer: 1 unbanned");
    expect(banSignature(changes)).toBe("pioneer:+:-gone|standard:+fresh ban:-");
    expect(banNamesPreview(changes)).toEqual(["Fresh Ban", "gone"]);
    const many = banChanges(withBans(["D", "C", "B", "A"]), { standard: ["x"] });
    expect(banSummary(many)).toBe("Standard: 4 banned, 1 unbanned");
    expect(banNamesPreview(many)).toEqual(["D", "C", "B"]);
  });

  it("gives one signature whatever order the lists come in", () => {
    const a = banChanges(withBans(["X", "Y"], ["P"]), { standard: [], pioneer: [] });
    const b = banChanges(withBans(["y", "x"], ["p"]), { standard: [], pioneer: [] });
    expect(banSignature(a)).toBe(banSignature(b));
  });

  it("takes a new baseline from the lists the bundle has and keeps the others", () => {
    expect(needsBanBaseline(withBans(["A"]), undefined)).toBe(true);
    expect(needsBanBaseline(withBans(["A"]), { standard: [] })).toBe(false);
    expect(needsBanBaseline({ date: "2026-10-11", sets: [] }, undefined)).toBe(false);
    expect(nextBanSnapshot(withBans(["B ", "a", "A"]), { pioneer: ["z"] })).toEqual({ standard: ["a", "b"], pioneer: ["z"], spelled: { b: "B" } });
    expect(nextBanSnapshot({ date: "2026-10-11", sets: [] }, undefined)).toBeUndefined();
  });
});

const fixture = buildSetsFixture({ today: "2026-10-11" });
const bundle = readSetsBundle(fixture.bundle)!;
const byCode = (code: string) => bundle.sets.find((s) => s.code === code)!;

describe("new cards", () => {
  it("are the gallery cards a known set's snapshot lacks; unknown sets and cards without an id count none", () => {
    const a = byCode("zqa");
    const ids = galleryCards(a).map((c) => c.scryfallId!);
    const snapshot = { zqa: ids.slice(2), zqc: galleryCards(byCode("zqc")).map((c) => c.scryfallId!) };
    expect(newCardsByCode(bundle, snapshot)).toEqual({ zqa: ids.slice(0, 2) });
    const noIds: SetsBundle = { ...bundle, sets: [{ ...a, cards: a.cards!.map(({ scryfallId: _, ...card }) => card) }] };
    expect(newCardsByCode(noIds, { zqa: [] })).toEqual({});
    expect(newCardsByCode(bundle, cardSnapshotOf(bundle))).toEqual({});
  });
});

describe("the compact copy", () => {
  it("keeps a released set's first twelve cards as previews and spoiling sets whole", () => {
    const released = { ...byCode("zqd"), previews: undefined, cards: Array.from({ length: 400 }, (_, i) => ({ ...byCode("zqd").previews![0], name: `C${i}` })) };
    const compact = compactSetsBundle({ ...bundle, sets: [released, byCode("zqa"), byCode("zqc")] });
    expect(compact.sets[0].cards).toBeUndefined();
    expect(compact.sets[0].previews!.map((c) => c.name)).toEqual(Array.from({ length: 12 }, (_, i) => `C${i}`));
    expect(compact.sets[1]).toBe(byCode("zqa"));
    expect(compact.sets[2]).toBe(byCode("zqc"));
    // What is stored reads back as the same bundle.
    expect(readSetsBundle(JSON.parse(JSON.stringify(compact)))).toEqual(compact);
  });
});

describe("days to the game", () => {
  const now = new Date(2026, 9, 11, 15).getTime();
  it("names the sets of tomorrow and the nearest drop ahead", () => {
    expect(setsReleasingTomorrow(bundle, now).map((s) => s.code)).toEqual(["zqa"]);
    expect(nextArenaDropDays(bundle, now)).toBe(1);
    expect(nextArenaDropDays({ ...bundle, sets: [byCode("zqc")] }, now)).toBeUndefined();
  });

  const official = { name: "Alpha", datesConfidence: { ...byCode("zqa").datesConfidence, arena: "official" } };
  const override = { name: "Beta", datesConfidence: { ...official.datesConfidence, arena: "override" } };
  const estimated = { name: "Gamma", datesConfidence: { ...official.datesConfidence, arena: "estimated" } };
  it.each([
    ["one confirmed set", [official], "Arena drop tomorrow", "Alpha hits MTG Arena tomorrow. Open Set Radar for the gallery."],
    ["two confirmed sets", [official, override], "Arena drop tomorrow", "Alpha, Beta hit MTG Arena tomorrow. Open Set Radar for the gallery."],
    ["one estimated set", [estimated], "Arena drop expected tomorrow", "Gamma is expected on MTG Arena tomorrow (estimated date). Open Set Radar for the gallery."],
    ["two sets, one estimated", [official, estimated], "Arena drop expected tomorrow", "Alpha, Gamma are expected on MTG Arena tomorrow (estimated date). Open Set Radar for the gallery."],
  ])("writes the alert for %s", (_case, sets, title, body) => {
    expect(releaseAlert(sets)).toEqual({ title, body });
  });

  it("has no alert without a set", () => {
    expect(releaseAlert([])).toBeUndefined();
  });
});

describe("set pulses", () => {
  const at = (arena: string | null, status = "live_on_arena", code = "x") => ({
    ...byCode("zqd"),
    code,
    status,
    dates: { ...byCode("zqd").dates, arena },
  });
  const now = new Date(2026, 9, 11, 9).getTime();

  it.each<[string, string | null, string, string | undefined]>([
    ["today", "2026-10-11", "released", "arena_today"],
    ["tomorrow", "2026-10-12", "released", "arena_tomorrow"],
    ["14 days out", "2026-10-25", "announced", "arena_soon"],
    ["15 days out and not spoiling", "2026-10-26", "announced", undefined],
    ["15 days out and spoiling", "2026-10-26", "spoiling", "spoiling"],
    ["no date, spoiling", null, "spoiling", "spoiling"],
    ["yesterday", "2026-10-10", "live_on_arena", undefined],
  ])("a set %s gets %s", (_, arena, status, kind) => {
    expect(setPulses({ ...bundle, sets: [at(arena, status)] }, {}, now).map((p) => p.kind)[0]).toBe(kind);
  });

  it("orders by kind then days and counts each set's new cards", () => {
    const sets = [at(null, "spoiling", "s"), at("2026-10-20", "announced", "soon9"), at("2026-10-14", "announced", "soon3"), at("2026-10-11", "released", "t")];
    const pulses = setPulses({ ...bundle, sets }, { soon3: ["a", "b"] }, now);
    expect(pulses.map((p) => [p.code, p.arenaIn, p.newCount])).toEqual([
      ["t", 0, 0],
      ["soon3", 3, 2],
      ["soon9", 9, 0],
      ["s", undefined, 0],
    ]);
    expect(setPulseKey(pulses[3])).toBe("s:spoiling:");
  });

  it("changes its key when a dismissed tomorrow becomes today", () => {
    const set = at("2026-10-12", "released");
    const tomorrow = setPulses({ ...bundle, sets: [set] }, {}, now)[0];
    const today = setPulses({ ...bundle, sets: [set] }, {}, now + 86_400_000)[0];
    expect(setPulseKey(tomorrow)).toBe("x:arena_tomorrow:2026-10-12");
    expect(setPulseKey(today)).toBe("x:arena_today:2026-10-12");
  });
});

describe("legality", () => {
  it.each<[string | undefined, boolean]>([
    ["legal", true],
    ["restricted", true],
    ["banned", false],
    ["not_legal", false],
    [undefined, false],
  ])("%s counts as legal: %s", (state, legal) => {
    const card = { legalities: state ? { standard: state as "legal" } : {} };
    expect(isLegalIn(card, "standard")).toBe(legal);
  });
});
