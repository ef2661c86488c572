import { describe, expect, it } from "vitest";
import { LOCALES, translateIn, type Locale, type Translate, type TranslationKey } from "../i18n";
import { readSetsBundle, type BanEntry, type SetsBundle } from "../meta/setsReader";
import { buildSetsFixture } from "../testing/setsFixture";
import {
  banChanges,
  banNamesPreview,
  banAlert,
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
const inLanguage = (locale: Locale): Translate => (key, values) => translateIn(locale, key, values);
const english = inLanguage("en");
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
    expect(banSummary(changes, english)).toBe("Standard: 1 banned · Pioneer: 1 unbanned");
    expect(banSignature(changes)).toBe("pioneer:+:-gone|standard:+fresh ban:-");
    expect(banNamesPreview(changes)).toEqual(["Fresh Ban", "gone"]);
    const many = banChanges(withBans(["D", "C", "B", "A"]), { standard: ["x"] });
    expect(banSummary(many, english)).toBe("Standard: 4 banned, 1 unbanned");
    expect(banNamesPreview(many)).toEqual(["D", "C", "B"]);
  });

  it.each<[Locale, string, string]>([
    ["en", "Banned & Restricted update", "Standard: 1 banned · Pioneer: 2 unbanned. Open Marrowlight for the full lists."],
    ["de", "Änderung der Bann- und Beschränkungsliste", "Standard: 1 gebannt · Pioneer: 2 entbannt. Öffne Marrowlight für die vollständigen Listen."],
    ["fr", "Mise à jour des bannies et restreintes", "Standard\u00A0: 1 bannie · Pioneer\u00A0: 2 débannies. Ouvrez Marrowlight pour les listes complètes."],
    ["ja", "禁止・制限の更新", "Standard: 禁止 1 枚 · Pioneer: 解除 2 枚。全リストは Marrowlight で確認できます。"],
  ])("writes the ban-list alert in %s, with the counts in the language and the formats by name", (locale, title, body) => {
    const changes = banChanges(withBans(["Fresh Ban"], []), { standard: [], pioneer: ["gone", "lifted"] });
    expect(banAlert(changes, inLanguage(locale))).toEqual({ title, body });
  });

  it("writes the ban-list alert in every language without an English word or an unfilled placeholder", () => {
    const changes = banChanges(withBans(["A"], ["B"]), { standard: ["x", "y"], pioneer: [] });
    const englishAlert = banAlert(changes, english);
    for (const locale of LOCALES) {
      const alert = banAlert(changes, inLanguage(locale));
      expect(alert.body, locale).not.toMatch(/[{}]/);
      // Each count is said once per format, the formats keep their names and their order.
      expect(alert.body.indexOf("Standard"), locale).toBeLessThan(alert.body.indexOf("Pioneer"));
      expect(alert.body.split(" · "), locale).toHaveLength(2);
      if (locale !== "en") {
        expect(alert.title, locale).not.toBe(englishAlert.title);
        expect(alert.body, locale).not.toMatch(/banned|Open Marrowlight/);
      }
    }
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

  const dated = (name: string, arena: string) => ({ name, datesConfidence: { ...byCode("zqa").datesConfidence, arena } });
  const official = dated("Alpha", "official");
  const override = dated("Beta", "override");
  const estimated = dated("Gamma", "estimated");
  const estimatedToo = dated("Delta", "estimated");
  const fromCardService = dated("Epsilon", "scryfall");
  const open = "Open Set Radar for the gallery.";
  it.each([
    ["one confirmed set", [official], "Arena drop tomorrow", `Alpha hits MTG Arena tomorrow. ${open}`],
    ["two confirmed sets", [official, override], "Arena drop tomorrow", `Alpha, Beta hit MTG Arena tomorrow. ${open}`],
    ["one estimated set", [estimated], "Arena drop expected tomorrow", `Gamma is expected on MTG Arena tomorrow (estimated date). ${open}`],
    ["two estimated sets", [estimated, estimatedToo], "Arena drop expected tomorrow", `Gamma, Delta are expected on MTG Arena tomorrow (estimated dates). ${open}`],
    [
      "two sets, one estimated",
      [official, estimated],
      "Arena drop expected tomorrow",
      `Alpha hits MTG Arena tomorrow. Gamma is expected on MTG Arena tomorrow (estimated date). ${open}`,
    ],
    [
      "an estimated set listed before a confirmed one",
      [estimated, official],
      "Arena drop expected tomorrow",
      `Alpha hits MTG Arena tomorrow. Gamma is expected on MTG Arena tomorrow (estimated date). ${open}`,
    ],
    ["a set dated by the card service", [fromCardService], "Arena drop expected tomorrow", `Epsilon is expected on MTG Arena tomorrow. ${open}`],
    [
      "one set of each kind",
      [fromCardService, estimated, override],
      "Arena drop expected tomorrow",
      `Beta hits MTG Arena tomorrow. Gamma is expected on MTG Arena tomorrow (estimated date). Epsilon is expected on MTG Arena tomorrow. ${open}`,
    ],
  ])("writes the alert for %s", (_case, sets, title, body) => {
    expect(releaseAlert(sets, english)).toEqual({ title, body });
  });

  it("sets Japanese sentences one after another without a blank", () => {
    expect(releaseAlert([estimated, official], inLanguage("ja"))?.body).toBe(
      "Alpha が明日 MTG Arena に登場します。Gamma は明日 MTG Arena に登場する見込みです（推定日）。ギャラリーはセットレーダーで見られます。",
    );
  });

  it("writes the alert for one estimated and one official date in German, saying which one is estimated", () => {
    expect(releaseAlert([estimated, official], inLanguage("de"))).toEqual({
      title: "Arena-Release morgen erwartet",
      body: "Alpha erscheint morgen auf MTG Arena. Gamma wird morgen auf MTG Arena erwartet (geschätztes Datum). Öffne den Set-Radar für die Galerie.",
    });
  });

  // Every list of one to three sets over every kind of date, in every order: each set is named once, in
  // the sentence of its own kind, and only an estimated date is called one — in every language.
  const KINDS = ["official", "override", "estimated", "scryfall", "unknown"];
  const lists: string[][] = [];
  const grow = (list: string[]) => {
    if (list.length > 0) lists.push(list);
    if (list.length < 3) for (const kind of KINDS) grow([...list, kind]);
  };
  grow([]);
  const sentenceKey = (kind: string) =>
    kind === "official" || kind === "override" ? "alerts.releaseHits" : kind === "estimated" ? "alerts.releaseEstimated" : "alerts.releaseExpected";

  it.each(LOCALES)("tells each set's date as what it is in every list of sets (%s)", (locale) => {
    const t = inLanguage(locale);
    for (const list of lists) {
      const sets = list.map((kind, i) => dated(`Set ${String.fromCharCode(65 + i)}${i}`, kind));
      const alert = releaseAlert(sets, t)!;
      const confirmed = list.every((kind) => kind === "official" || kind === "override");
      expect(alert.title, list.join()).toBe(t(confirmed ? "alerts.releaseTitle" : "alerts.releaseTitleExpected"));
      expect(alert.body.endsWith(t("alerts.releaseOpen")), list.join()).toBe(true);
      for (const [i, kind] of list.entries()) {
        const name = sets[i]!.name;
        expect(alert.body.split(name).length - 1, `${name} in ${alert.body}`).toBe(1);
        // The name sits in its kind's sentence, beside the other sets of that kind in the feed's order.
        const group = sets.filter((_, j) => sentenceKey(list[j]!) === sentenceKey(kind)).map((set) => set.name);
        const key = `${sentenceKey(kind)}${group.length === 1 ? "" : "Plural"}` as TranslationKey;
        expect(alert.body, `${name} (${kind})`).toContain(t(key, { names: group.join(", ") }));
      }
      const estimatedSaid = [t("alerts.releaseEstimated"), t("alerts.releaseEstimatedPlural")].some((text) => {
        const [, after] = text.split("{names}");
        return alert.body.includes(after!);
      });
      expect(estimatedSaid, `${list.join()}: ${alert.body}`).toBe(list.includes("estimated"));
    }
  });

  it("has no alert without a set", () => {
    expect(releaseAlert([], english)).toBeUndefined();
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
