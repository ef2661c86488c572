import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createAppStore } from "../store";
import { updateCheckSettings } from "../store/updatesSlice";
import { installMemoryStorage, type MemoryStorage } from "../testing/memoryStorage";
import { startSiteDouble, type SiteDouble } from "../testing/siteDouble";
import { buildSiteFixture } from "../testing/siteFixture";
import { META_LAST_DIFF_KEY, META_LAST_GOOD_KEY, META_SNAPSHOT_KEY } from "./metaKeys";
import { metaFeedSettings, META_UNAVAILABLE_MESSAGE } from "./metaService";
import { setsFeedSettings } from "../sets/setsFeed";
import { lastRefreshMs } from "./metaSlice";

const fixture = buildSiteFixture({ seed: 5, days: 2 });
const yesterday = fixture.dates[fixture.dates.length - 2];
let double: SiteDouble;
let storage: MemoryStorage;
let invoke: ReturnType<typeof vi.fn>;

beforeAll(async () => {
  double = await startSiteDouble(fixture);
});
afterAll(async () => {
  await double.close();
});
beforeEach(() => {
  storage = installMemoryStorage();
  double.resetModes();
  double.log.length = 0;
  metaFeedSettings.sites = [double.site("primary"), double.site("mirror")];
  // A generous bound for answers of the doubles on a busy machine; the tests with a hanging site
  // shorten it to theirs.
  metaFeedSettings.timeoutMs = 8_000;
  // The sets feed, which every meta refresh runs after it, reads the same doubles.
  setsFeedSettings.sites = metaFeedSettings.sites;
  setsFeedSettings.timeoutMs = 8_000;
  updateCheckSettings.fallback = { sites: [double.site("primary")], timeoutMs: 8_000 };
  invoke = vi.fn(async () => undefined);
  // The desktop shell's page interface, with a command channel only (no plugins).
  (globalThis as { window?: unknown }).window = {
    __MLG__: { invoke, listen: () => () => {}, emit: async () => {}, emitTo: async () => {}, window: {} },
  };
});
afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
  delete metaFeedSettings.sites;
  delete metaFeedSettings.timeoutMs;
  delete setsFeedSettings.sites;
  delete setsFeedSettings.timeoutMs;
});

const toasts = () => invoke.mock.calls.filter(([cmd]) => cmd === "toast_show").map(([, args]) => args);
const requests = (path: string) => double.log.filter((r) => r.path === path).length;

describe("refreshMeta", () => {
  it("shows no decks and the message on a first start with the site down", async () => {
    double.setMode("primary", "503");
    double.setMode("mirror", "hang");
    metaFeedSettings.timeoutMs = 400;
    const store = createAppStore();
    const refreshSets = vi.fn();
    store.setState({ refreshSets });
    await store.getState().refreshMeta();
    const s = store.getState();
    expect([s.meta, s.feedStatus, s.metaSource, s.loading, s.lastRefresh]).toEqual([null, null, null, false, null]);
    expect(s.error).toBe(META_UNAVAILABLE_MESSAGE);
    expect(refreshSets).toHaveBeenCalledTimes(1);
    expect(requests("/version.json")).toBe(0);
  });

  it("shows the stored copy at once, still loading, and keeps it as cached when the site is down", async () => {
    storage.setItem(META_LAST_GOOD_KEY, fixture.files.get(`/meta/${yesterday}.json`)!);
    double.setMode("primary", "hang");
    double.setMode("mirror", "503");
    metaFeedSettings.timeoutMs = 400;
    const store = createAppStore();
    const running = store.getState().refreshMeta();
    expect(store.getState()).toMatchObject({ metaSource: "cache", feedStatus: "cached", loading: true, error: null });
    expect(store.getState().meta?.date).toBe(yesterday);
    await running;
    expect(store.getState()).toMatchObject({ metaSource: "cache", feedStatus: "cached", loading: false, error: null });
    expect(lastRefreshMs(store.getState().lastRefresh)).not.toBeNull();
  });

  it("runs one download at a time: a second call joins the running one", async () => {
    const store = createAppStore();
    const first = store.getState().refreshMeta();
    const second = store.getState().refreshMeta();
    expect(second).toBe(first);
    await first;
    expect(requests("/meta/latest.json")).toBe(1);
    expect(store.getState()).toMatchObject({ feedStatus: "live", metaSource: "network", loading: false });
    await store.getState().refreshMeta();
    expect(requests("/meta/latest.json")).toBe(2);
  });

  it("keeps the newer board, diff and snapshot when a lagging mirror answers an earlier day", async () => {
    storage.setItem(META_LAST_GOOD_KEY, fixture.files.get(`/meta/${yesterday}.json`)!);
    const store = createAppStore();
    await store.getState().refreshMeta();
    const shown = store.getState();
    expect(shown.meta?.date).toBe(fixture.today);
    const snapshot = storage.getItem(META_SNAPSHOT_KEY);
    const lastDiff = storage.getItem(META_LAST_DIFF_KEY);
    const lastGood = storage.getItem(META_LAST_GOOD_KEY);

    double.setMode("primary", "503");
    double.setMode("mirror", "stale");
    await store.getState().refreshMeta();
    const after = store.getState();
    expect(after.meta).toBe(shown.meta);
    expect(after.metaDiff).toBe(shown.metaDiff);
    expect(after.feedStatus).toBe("live");
    expect(storage.getItem(META_SNAPSHOT_KEY)).toBe(snapshot);
    expect(storage.getItem(META_LAST_DIFF_KEY)).toBe(lastDiff);
    expect(storage.getItem(META_LAST_GOOD_KEY)).toBe(lastGood);
  });

  it("announces the movers of a new meta day once, then asks for updates and sets", async () => {
    // Yesterday's board was the last one shown.
    storage.setItem(META_LAST_GOOD_KEY, fixture.files.get(`/meta/${yesterday}.json`)!);
    const seed = createAppStore();
    double.setMode("primary", "stale");
    await seed.getState().refreshMeta();
    expect(JSON.parse(storage.getItem(META_SNAPSHOT_KEY)!).date).toBe(yesterday);
    double.resetModes();

    const store = createAppStore();
    const refreshSets = vi.fn(async () => {});
    store.setState({ refreshSets });
    await store.getState().refreshMeta();
    const diff = store.getState().metaDiff;
    expect(diff.previousDate).toBe(yesterday);
    expect(diff.changes.length).toBeGreaterThan(0);
    expect(toasts()).toEqual([{ title: "Meta board moved", body: expect.stringMatching(/\. Open Daily for the full board\.$/) }]);
    expect(refreshSets).toHaveBeenCalledTimes(1);
    expect(requests("/version.json")).toBeGreaterThan(0);

    await store.getState().refreshMeta();
    expect(store.getState().metaDiff).toEqual(diff);
    expect(toasts()).toHaveLength(1);
  });

  it("sends no movers alert when the preference is off", async () => {
    storage.setItem(META_LAST_GOOD_KEY, fixture.files.get(`/meta/${yesterday}.json`)!);
    const seed = createAppStore();
    double.setMode("primary", "stale");
    await seed.getState().refreshMeta();
    double.resetModes();
    const store = createAppStore();
    store.getState().setNotifyMetaMovers(false);
    await store.getState().refreshMeta();
    expect(store.getState().metaDiff.changes.length).toBeGreaterThan(0);
    expect(toasts()).toEqual([]);
  });

  it("keeps a shown bundle and reports the failure when a later refresh fails without a copy", async () => {
    storage.refusing.add(META_LAST_GOOD_KEY);
    const store = createAppStore();
    await store.getState().refreshMeta();
    const shown = store.getState().meta;
    expect(shown).not.toBeNull();
    double.setMode("primary", "503");
    double.setMode("mirror", "503");
    await store.getState().refreshMeta();
    expect(store.getState().meta).toBe(shown);
    expect(store.getState()).toMatchObject({ loading: false, error: META_UNAVAILABLE_MESSAGE });
  });
});
