import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { USER_AGENT } from "../site/sites";
import { installMemoryStorage, type MemoryStorage } from "../testing/memoryStorage";
import { startSiteDouble, type DoubleMode, type SiteDouble } from "../testing/siteDouble";
import { buildSiteFixture } from "../testing/siteFixture";
import { META_LAST_GOOD_KEY, META_SNAPSHOT_KEY } from "./metaKeys";
import { fetchMetaBundle, fetchMetaForDate, fetchMetaHistory, META_UNAVAILABLE_MESSAGE, type MetaFeedOptions } from "./metaService";

const fixture = buildSiteFixture({ seed: 11, days: 3 });
let double: SiteDouble;
let storage: MemoryStorage;
let options: MetaFeedOptions;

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
  // A generous bound for answers of the doubles on a busy machine; where a host hangs, the test shortens
  // it (hanging) so it does not wait that long.
  options = { sites: [double.site("primary"), double.site("mirror")], timeoutMs: 8_000 };
});

const hanging = (o: typeof options) => ({ ...o, timeoutMs: 1_500 });
const latestRequests = () => double.log.filter((r) => r.path === "/meta/latest.json").map((r) => r.host);

describe("today's bundle", () => {
  it("comes from the primary host with the program's User-Agent and is kept as downloaded", async () => {
    const result = await fetchMetaBundle(options);
    expect(result).toMatchObject({ ok: true, from: "network" });
    expect(result.ok && result.bundle.date).toBe(fixture.today);
    expect(double.log[0]).toMatchObject({ host: "primary", path: "/meta/latest.json", userAgent: USER_AGENT });
    expect(storage.getItem(META_LAST_GOOD_KEY)).toBe(fixture.files.get("/meta/latest.json"));
  });

  it.each<DoubleMode>(["404", "429", "503", "html", "empty", "truncated", "hang", "huge", "deep"])(
    "falls through to the mirror when the primary answers %s",
    async (mode) => {
      double.setMode("primary", mode);
      const result = await fetchMetaBundle(mode === "hang" ? hanging(options) : options);
      expect(result).toMatchObject({ ok: true, from: "network" });
      expect(latestRequests()).toEqual(["primary", "mirror"]);
    },
  );

  it("accepts a file that starts with a byte-order mark", async () => {
    double.setMode("primary", "bom");
    expect(await fetchMetaBundle(options)).toMatchObject({ ok: true, from: "network" });
    expect(latestRequests()).toEqual(["primary"]);
  });

  it("rejects a bundle whose formats and decks are both empty and tries the mirror", async () => {
    double.setFile("/meta/latest.json", JSON.stringify({ date: fixture.today, formats: [], decks: {} }));
    const result = await fetchMetaBundle({ ...options, sites: [double.site("primary")] });
    expect(result).toEqual({ ok: false, message: META_UNAVAILABLE_MESSAGE });
    double.setFile("/meta/latest.json", fixture.files.get("/meta/latest.json")!);
  });

  it("answers the stored copy as cached when every host fails, and the message without one", async () => {
    double.setMode("primary", "503");
    double.setMode("mirror", "hang");
    expect(await fetchMetaBundle(hanging(options))).toEqual({ ok: false, message: META_UNAVAILABLE_MESSAGE });
    storage.setItem(META_LAST_GOOD_KEY, fixture.files.get(`/meta/${fixture.dates[0]}.json`)!);
    const cached = await fetchMetaBundle(hanging(options));
    expect(cached).toMatchObject({ ok: true, from: "cache" });
    expect(cached.ok && cached.bundle.date).toBe(fixture.dates[0]);
  });

  it("treats a stored copy that fails the validity test as absent", async () => {
    double.setMode("primary", "503");
    double.setMode("mirror", "503");
    storage.setItem(META_LAST_GOOD_KEY, JSON.stringify({ formats: [{ id: "standard" }], decks: { x: { name: 5 } } }));
    expect(await fetchMetaBundle(options)).toMatchObject({ ok: false });
  });

  it("never lets a lagging host replace a newer stored copy", async () => {
    storage.setItem(META_LAST_GOOD_KEY, fixture.files.get("/meta/latest.json")!);
    double.setMode("primary", "503");
    double.setMode("mirror", "stale");
    const result = await fetchMetaBundle(options);
    expect(result.ok && result.bundle.date).toBe(fixture.dates[fixture.dates.length - 2]);
    expect(storage.getItem(META_LAST_GOOD_KEY)).toBe(fixture.files.get("/meta/latest.json"));
  });

  it("loses no other key when the copy cannot be stored", async () => {
    storage.setItem(META_SNAPSHOT_KEY, "kept");
    storage.refusing.add(META_LAST_GOOD_KEY);
    expect(await fetchMetaBundle(options)).toMatchObject({ ok: true, from: "network" });
    expect(storage.getItem(META_SNAPSHOT_KEY)).toBe("kept");
    expect(storage.getItem(META_LAST_GOOD_KEY)).toBeNull();
  });
});

describe("dated bundles", () => {
  it("requests the day's file with a cache-defeating query, on the first host that has it", async () => {
    const day = fixture.dates[1];
    double.setMode("primary", "404", `/meta/${day}`);
    const bundle = await fetchMetaForDate(`${day}T09:30:00Z`, { ...options, now: () => 1234 });
    expect(bundle?.date).toBe(day);
    expect(double.log.map((r) => [r.host, r.path, r.query])).toEqual([
      ["primary", `/meta/${day}.json`, "t=1234"],
      ["mirror", `/meta/${day}.json`, "t=1234"],
    ]);
    expect(storage.getItem(META_LAST_GOOD_KEY)).toBeNull();
  });

  it.each(["2026/10/10", "yesterday", "", "2026-02-30"])("requests nothing for %j", async (date) => {
    expect(await fetchMetaForDate(date, options)).toBeUndefined();
    expect(double.log).toEqual([]);
  });

  it("answers none when no host has the day", async () => {
    expect(await fetchMetaForDate("2020-01-01", options)).toBeUndefined();
  });
});

describe("site double", () => {
  it("can log every request as a JSON line", async () => {
    const { mkdtempSync, readFileSync } = await import("node:fs");
    const { join } = await import("node:path");
    const { tmpdir } = await import("node:os");
    const file = join(mkdtempSync(join(tmpdir(), "site-double-")), "requests.jsonl");
    const logged = await startSiteDouble(fixture, { logFile: file });
    try {
      await fetchMetaHistory({ sites: [logged.site("www")], now: () => 5 });
    } finally {
      await logged.close();
    }
    const lines = readFileSync(file, "utf8").trim().split("\n").map((l) => JSON.parse(l) as unknown);
    expect(lines).toEqual([{ host: "www", method: "GET", path: "/meta/history.json", query: "t=5", userAgent: expect.any(String) }]);
  });
});

describe("history", () => {
  it("reads the history from the primary, else the mirror", async () => {
    double.setMode("primary", "html");
    const history = await fetchMetaHistory({ ...options, sites: [`${double.site("primary")}/`, double.site("mirror")] });
    expect(history?.points.length).toBe(fixture.dates.length * 2 * 2 * 8);
    expect(double.log.map((r) => r.host)).toEqual(["primary", "mirror"]);
    expect(double.log[0].query).toMatch(/^t=\d+$/);
  });

  it("answers none when both fail", async () => {
    double.setMode("primary", "truncated");
    double.setMode("mirror", "hang");
    expect(await fetchMetaHistory(hanging(options))).toBeUndefined();
  });
});
