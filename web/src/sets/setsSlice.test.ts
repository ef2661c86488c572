// The sets slice on a fixed clock against the site doubles: the release alert once per local day in
// three zones, the ban-list news and its alert, new cards and what survives a slow download, a lagging
// mirror, and storage that holds junk.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { siteFetch } from "../site/siteFetch";
import { createAppStore } from "../store";
import { installMemoryStorage, type MemoryStorage } from "../testing/memoryStorage";
import { buildSetsFixture, type RawSetsBundle } from "../testing/setsFixture";
import { startSiteDouble, type SiteDouble } from "../testing/siteDouble";
import { buildSiteFixture } from "../testing/siteFixture";
import { setsFeedSettings, SETS_UNAVAILABLE_MESSAGE } from "./setsFeed";
import { banNamesPreview } from "./banDiff";
import { BANS_NOTIFIED_SIG_KEY, BANS_SNAPSHOT_KEY, SETS_ARENA_NOTIFY_DAY_KEY, SETS_CARD_SNAPSHOT_KEY, SETS_LAST_GOOD_KEY } from "./setsMemory";

let double: SiteDouble;
let storage: MemoryStorage;
let invoke: ReturnType<typeof vi.fn>;
const zoneBefore = process.env.TZ;

beforeAll(async () => {
  double = await startSiteDouble(buildSiteFixture({ seed: 5, days: 0 }));
});
afterAll(async () => {
  await double.close();
  process.env.TZ = zoneBefore;
});
beforeEach(() => {
  storage = installMemoryStorage();
  double.resetModes();
  double.log.length = 0;
  setsFeedSettings.sites = [double.site("primary"), double.site("mirror")];
  setsFeedSettings.timeoutMs = 8_000;
  invoke = vi.fn(async () => undefined);
  (globalThis as { window?: unknown }).window = {
    __MLG__: { invoke, listen: () => () => {}, emit: async () => {}, emitTo: async () => {}, window: {} },
  };
});
afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
  for (const key of Object.keys(setsFeedSettings) as (keyof typeof setsFeedSettings)[]) delete setsFeedSettings[key];
  process.env.TZ = zoneBefore;
});

const toasts = () => invoke.mock.calls.filter(([cmd]) => cmd === "toast_show").map(([, args]) => args as { title: string; body: string });
const serve = (bundle: RawSetsBundle) => double.setFile("/meta/sets.json", JSON.stringify(bundle));
const at = (y: number, m: number, d: number, h: number) => {
  const ms = new Date(y, m - 1, d, h).getTime();
  setsFeedSettings.now = () => ms;
  return ms;
};
const banNames = (bans: { name: string }[]) => bans.map((b) => ({ name: b.name, setCode: "zqd" }));

describe.each(["Pacific/Kiritimati", "America/Los_Angeles", "Europe/Berlin"])("in %s", (zone) => {
  beforeEach(() => {
    process.env.TZ = zone;
  });

  it("names every set reaching the game tomorrow, once per local day", async () => {
    const fixture = buildSetsFixture({ today: "2026-10-11" });
    const official = fixture.bundle.sets.find((s) => s.code === "zqb")!;
    official.dates.arena = "2026-10-12";
    serve(fixture.bundle);
    const names = fixture.bundle.sets.filter((s) => s.dates.arena === "2026-10-12").map((s) => s.name);
    expect(names).toHaveLength(2);

    at(2026, 10, 11, 9);
    await createAppStore().getState().refreshSets();
    // Only the estimated one of the two is said to be estimated.
    const estimated = fixture.bundle.sets.find((s) => s.code === "zqa")!;
    expect(estimated.datesConfidence.arena).toBe("estimated");
    expect(toasts()).toEqual([
      {
        title: "Arena drop expected tomorrow",
        body: `${official.name} hits MTG Arena tomorrow. ${estimated.name} is expected on MTG Arena tomorrow (estimated date). Open Set Radar for the gallery.`,
      },
    ]);
    expect(storage.getItem(SETS_ARENA_NOTIFY_DAY_KEY)).toBe("2026-10-11");

    // Later the same day, in the same run and after a restart: nothing more.
    at(2026, 10, 11, 17);
    const store = createAppStore();
    await store.getState().refreshSets();
    at(2026, 10, 11, 23);
    await store.getState().refreshSets();
    expect(toasts()).toHaveLength(1);
    expect(store.getState().daysUntilNextSet()).toBe(1);

    // The next day those sets arrive today: no alert for tomorrow.
    at(2026, 10, 12, 9);
    await store.getState().refreshSets();
    expect(toasts()).toHaveLength(1);
    expect(store.getState().daysUntilNextSet()).toBe(0);
  });

  it("says the drop is sure when every date is confirmed, and waits for a day that has one", async () => {
    const fixture = buildSetsFixture({ today: "2026-10-11" });
    const zqa = fixture.bundle.sets.find((s) => s.code === "zqa")!;
    zqa.datesConfidence.arena = "override";
    zqa.dates.arena = "2026-10-13";
    serve(fixture.bundle);
    at(2026, 10, 11, 10);
    const store = createAppStore();
    await store.getState().refreshSets();
    expect(toasts()).toEqual([]);
    expect(storage.getItem(SETS_ARENA_NOTIFY_DAY_KEY)).toBeNull();
    at(2026, 10, 12, 10);
    await store.getState().refreshSets();
    expect(toasts()).toEqual([{ title: "Arena drop tomorrow", body: `${zqa.name} hits MTG Arena tomorrow. Open Set Radar for the gallery.` }]);
  });
});

describe("ban-list news", () => {
  const fixture = buildSetsFixture({ today: "2026-10-11", deckCards: [{ name: "Deck Card", scryfallId: "00000000-0000-4000-8000-000000000001" }] });
  const standard = fixture.bundle.formats.standard.bans as { name: string }[];
  const changed = (date: string): RawSetsBundle => ({
    ...fixture.bundle,
    date,
    formats: {
      ...fixture.bundle.formats,
      standard: { ...fixture.bundle.formats.standard, bans: [...standard, { name: "Fresh Ban", setCode: "zqd" }] },
      pioneer: { ...fixture.bundle.formats.pioneer, bans: [] },
    },
  });

  beforeEach(() => {
    at(2026, 10, 11, 12);
    fixture.bundle.formats.pioneer.bans = banNames([{ name: "Lifted Card" }]);
  });

  // A baseline run, then a store that downloads the next day's changed lists.
  async function afterAChange() {
    serve(fixture.bundle);
    await createAppStore().getState().refreshSets();
    serve(changed("2026-10-12"));
    const store = createAppStore();
    await store.getState().refreshSets();
    return store;
  }

  it("takes a baseline on the first run, then announces one Standard ban and one Pioneer unban once", async () => {
    serve(fixture.bundle);
    const store = createAppStore();
    await store.getState().refreshSets();
    expect(store.getState().banChanges).toEqual([]);
    const snapshot = JSON.parse(storage.getItem(BANS_SNAPSHOT_KEY)!);
    expect([snapshot.standard, snapshot.pioneer]).toEqual([standard.map((b) => b.name.toLowerCase()).sort(), ["lifted card"]]);
    expect(snapshot.spelled["lifted card"]).toBe("Lifted Card");
    expect(toasts().filter((t) => t.title === "Banned & Restricted update")).toEqual([]);

    serve(changed("2026-10-12"));
    await store.getState().refreshSets();
    const changes = store.getState().banChanges;
    expect(changes.map((c) => [c.format, c.added.map((b) => b.name), c.removed])).toEqual([
      ["standard", ["Fresh Ban"], []],
      ["pioneer", [], ["Lifted Card"]],
    ]);
    const banToasts = () => toasts().filter((t) => t.title === "Banned & Restricted update");
    expect(banToasts()).toEqual([{ title: "Banned & Restricted update", body: "Standard: 1 banned · Pioneer: 1 unbanned. Open Marrowlight for the full lists." }]);
    expect(storage.getItem(BANS_NOTIFIED_SIG_KEY)).toBe("pioneer:+:-lifted card|standard:+fresh ban:-");

    // The news stays until seen, without a second alert; seen, it is gone for good.
    await createAppStore().getState().refreshSets();
    await store.getState().refreshSets();
    expect(store.getState().banChanges).toHaveLength(2);
    expect(banToasts()).toHaveLength(1);
    store.getState().markBansSeen();
    expect(store.getState().banChanges).toEqual([]);
    const restarted = createAppStore();
    await restarted.getState().refreshSets();
    expect(restarted.getState().banChanges).toEqual([]);
  });

  it("sends the ban-list and release alerts in the language the main window shows", async () => {
    storage.setItem("kst.prefs", JSON.stringify({ locale: "de" }));
    const official = fixture.bundle.sets.find((s) => s.code === "zqb")!;
    const tomorrow = fixture.bundle.sets.find((s) => s.code === "zqa")!.dates.arena;
    try {
      serve({ ...fixture.bundle, sets: fixture.bundle.sets.map((s) => (s.code === "zqb" ? { ...s, dates: { ...s.dates, arena: tomorrow } } : s)) });
      await createAppStore().getState().refreshSets();
      const estimated = fixture.bundle.sets.find((s) => s.code === "zqa")!;
      expect(toasts()).toEqual([
        {
          title: "Arena-Release morgen erwartet",
          body: `${official.name} erscheint morgen auf MTG Arena. ${estimated.name} wird morgen auf MTG Arena erwartet (geschätztes Datum). Öffne den Set-Radar für die Galerie.`,
        },
      ]);
      serve(changed("2026-10-12"));
      await createAppStore().getState().refreshSets();
      expect(toasts().slice(1)).toEqual([
        { title: "Änderung der Bann- und Beschränkungsliste", body: "Standard: 1 gebannt · Pioneer: 1 entbannt. Öffne Marrowlight für die vollständigen Listen." },
      ]);
    } finally {
      storage.removeItem("kst.prefs");
      createAppStore();
    }
  });

  it("keeps unseen news when a lagging mirror answers an older bundle", async () => {
    const store = await afterAChange();
    expect(store.getState().banChanges).toHaveLength(2);

    double.setMode("primary", "503");
    serve({ ...fixture.bundle, date: "2026-10-11" });
    await store.getState().refreshSets();
    expect(store.getState().sets?.date).toBe("2026-10-12");
    expect(store.getState().banChanges).toHaveLength(2);
    const restarted = createAppStore();
    await restarted.getState().refreshSets();
    expect([restarted.getState().sets?.date, restarted.getState().banChanges.length]).toEqual(["2026-10-12", 2]);
  });

  it("never reports a fresh ban as lifted when a lagging mirror answers after the news was seen", async () => {
    const store = await afterAChange();
    store.getState().markBansSeen();
    invoke.mockClear();

    double.setMode("primary", "503");
    serve({ ...fixture.bundle, date: "2026-10-11" });
    const restarted = createAppStore();
    await restarted.getState().refreshSets();
    expect(restarted.getState().banChanges).toEqual([]);
    expect(toasts()).toEqual([]);
  });

  // A snapshot written before spellings were kept holds lower-cased names only: the bundle before this
  // one (stored, or shown in this run) still spells a ban it listed.
  it.each([
    ["the stored copy of the previous bundle", true, "Lifted Card"],
    ["nothing that spells it", false, "lifted card"],
  ])("names a lifted ban as %s spells it", async (_case, keepStored, name) => {
    serve(fixture.bundle);
    await createAppStore().getState().refreshSets();
    storage.setItem(BANS_SNAPSHOT_KEY, JSON.stringify({ standard: standard.map((b) => b.name.toLowerCase()).sort(), pioneer: ["lifted card"] }));
    if (!keepStored) storage.removeItem(SETS_LAST_GOOD_KEY);
    serve(changed("2026-10-12"));
    const store = createAppStore();
    await store.getState().refreshSets();
    expect(store.getState().banChanges.map((c) => c.removed)).toEqual([[], [name]]);
    expect(banNamesPreview(store.getState().banChanges)).toEqual(["Fresh Ban", name]);
  });

  it("keeps the feed's spelling in the snapshot across a bundle that lacks a format's list", async () => {
    serve(fixture.bundle);
    const store = createAppStore();
    await store.getState().refreshSets();
    const { pioneer: _gone, ...withoutPioneer } = fixture.bundle.formats;
    serve({ ...fixture.bundle, date: "2026-10-12", formats: withoutPioneer as RawSetsBundle["formats"] });
    await store.getState().refreshSets();
    store.getState().markBansSeen();
    expect(JSON.parse(storage.getItem(BANS_SNAPSHOT_KEY)!).spelled["lifted card"]).toBe("Lifted Card");
  });

  it("sends no alert with the switches off", async () => {
    storage.setItem("kst.prefs", JSON.stringify({ notifyBanlist: false, notifyArenaEve: false }));
    const store = await afterAChange();
    expect(store.getState().banChanges).toHaveLength(2);
    expect(toasts()).toEqual([]);
  });

  it.each<[string, string]>([
    ["a list", "[]"],
    ["names that are no texts", '{"standard":[1,2],"pioneer":{"a":1}}'],
    ["no JSON", "{standard"],
  ])("reads a ban snapshot holding %s as no baseline", async (_, stored) => {
    storage.setItem(BANS_SNAPSHOT_KEY, stored);
    serve(changed("2026-10-11"));
    const store = createAppStore();
    await store.getState().refreshSets();
    expect(store.getState().banChanges).toEqual([]);
    expect(Object.keys(JSON.parse(storage.getItem(BANS_SNAPSHOT_KEY)!)).filter((k) => k !== "spelled")).toEqual(["standard", "pioneer"]);
    expect(toasts().filter((t) => t.title === "Banned & Restricted update")).toEqual([]);
  });
});

describe("new cards", () => {
  const fixture = buildSetsFixture({ today: "2026-10-11" });
  const zqa = fixture.bundle.sets.find((s) => s.code === "zqa")!;
  const ids = zqa.cards!.map((c) => c.scryfallId);

  beforeEach(() => {
    at(2026, 10, 11, 12);
    serve(fixture.bundle);
  });

  it("are the gallery cards the snapshot lacks, until the Set Radar is left", async () => {
    storage.setItem(SETS_CARD_SNAPSHOT_KEY, `{"zqa":${JSON.stringify(ids.slice(3))},"__proto__":${JSON.stringify(ids)},"zqb":"junk","constructor":[]}`);
    const store = createAppStore();
    await store.getState().refreshSets();
    expect(store.getState().setsNewByCode).toEqual({ zqa: ids.slice(0, 3) });
    store.getState().markSetsSeen();
    expect(store.getState().setsNewByCode).toEqual({});
    expect(JSON.parse(storage.getItem(SETS_CARD_SNAPSHOT_KEY)!).zqa).toEqual(ids);
    await store.getState().refreshSets();
    expect(store.getState().setsNewByCode).toEqual({});
  });

  it("stay seen when the Set Radar is left while a refresh downloads", async () => {
    storage.setItem(SETS_CARD_SNAPSHOT_KEY, JSON.stringify({ zqa: ids.slice(3) }));
    const store = createAppStore();
    await store.getState().refreshSets();
    expect(store.getState().setsNewByCode.zqa).toHaveLength(3);

    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    setsFeedSettings.siteFetch = async (url, init) => {
      await gate;
      return siteFetch(url, init);
    };
    const refresh = store.getState().refreshSets();
    expect(store.getState().setsLoading).toBe(true);
    store.getState().markSetsSeen();
    release();
    await refresh;
    expect(store.getState().setsNewByCode).toEqual({});
  });
});

describe("refreshing", () => {
  beforeEach(() => {
    at(2026, 10, 11, 12);
    serve(buildSetsFixture({ today: "2026-10-11" }).bundle);
  });

  it("joins a refresh already running instead of starting another", async () => {
    const store = createAppStore();
    const first = store.getState().refreshSets();
    const second = store.getState().refreshSets();
    expect(second).toBe(first);
    await Promise.all([first, second]);
    expect(double.log.filter((r) => r.path === "/meta/sets.json")).toHaveLength(1);
    await store.getState().refreshSets();
    expect(double.log.filter((r) => r.path === "/meta/sets.json")).toHaveLength(2);
  });

  it("shows the message with the site down and nothing stored, and keeps a bundle already shown", async () => {
    const store = createAppStore();
    await store.getState().refreshSets();
    const shown = store.getState().sets;
    double.setMode("primary", "503");
    double.setMode("mirror", "503");
    await store.getState().refreshSets();
    expect(store.getState()).toMatchObject({ sets: shown, setsLoading: false, setsError: null });
    storage.clear();
    const fresh = createAppStore();
    await fresh.getState().refreshSets();
    expect(fresh.getState()).toMatchObject({ sets: null, setsLoading: false, setsError: SETS_UNAVAILABLE_MESSAGE });
  });
});
