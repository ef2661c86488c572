// The sets feed against the site doubles over HTTP: host order, time-outs, the stored copy, and the
// sources of a gallery.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { readSetsBundle } from "../meta/setsReader";
import { USER_AGENT } from "../site/sites";
import { installMemoryStorage, type MemoryStorage } from "../testing/memoryStorage";
import { buildSetsFixture } from "../testing/setsFixture";
import { startSiteDouble, type DoubleMode, type SiteDouble } from "../testing/siteDouble";
import { buildSiteFixture } from "../testing/siteFixture";
import { fetchSetGallery, fetchSetsBundle, forgetSetGalleries, SETS_UNAVAILABLE_MESSAGE, type SetsFeedOptions } from "./setsFeed";
import { SETS_CARD_SNAPSHOT_KEY, SETS_LAST_GOOD_KEY } from "./setsMemory";

const sets = buildSetsFixture({ today: "2026-10-11" });
let double: SiteDouble;
let storage: MemoryStorage;
let options: SetsFeedOptions;

beforeAll(async () => {
  double = await startSiteDouble(buildSiteFixture({ seed: 5, days: 0 }));
});
afterAll(async () => {
  await double.close();
});
beforeEach(() => {
  storage = installMemoryStorage();
  double.resetModes();
  double.log.length = 0;
  for (const [path, body] of sets.files) double.setFile(path, body);
  forgetSetGalleries();
  options = { sites: [double.site("primary"), double.site("mirror")], builtInOrigin: double.site("www"), timeoutMs: 8_000 };
});
afterEach(() => {
  vi.useRealTimers();
});

const asked = (path: string) => double.log.filter((r) => r.path === path).map((r) => r.host);
const storedDate = () => (JSON.parse(storage.getItem(SETS_LAST_GOOD_KEY) ?? "null") as { date?: string } | null)?.date;
const dated = (date: string) => JSON.stringify({ ...sets.bundle, date });

describe("the sets bundle", () => {
  it("comes from the primary host with the program's User-Agent and is kept in compact form", async () => {
    const released = sets.galleries.get("zqd")!.cards;
    double.setFile("/meta/sets.json", JSON.stringify({ ...sets.bundle, sets: sets.bundle.sets.map((s) => (s.code === "zqd" ? { ...s, previews: undefined, cards: released } : s)) }));
    const result = await fetchSetsBundle(options);
    expect(result).toMatchObject({ ok: true, from: "network" });
    expect(result.ok && result.bundle.sets.find((s) => s.code === "zqd")!.cards).toHaveLength(released.length);
    expect(double.log[0]).toMatchObject({ host: "primary", path: "/meta/sets.json", userAgent: USER_AGENT });
    const kept = readSetsBundle(JSON.parse(storage.getItem(SETS_LAST_GOOD_KEY)!))!;
    const zqd = kept.sets.find((s) => s.code === "zqd")!;
    expect([zqd.cards, zqd.previews?.length]).toEqual([undefined, 12]);
    expect(kept.sets.find((s) => s.code === "zqa")!.cards).toHaveLength(40);
  });

  it.each<DoubleMode>(["404", "503", "html", "empty", "truncated", "deep"])("falls through to the mirror when the primary answers %s", async (mode) => {
    double.setMode("primary", mode);
    expect(await fetchSetsBundle(options)).toMatchObject({ ok: true, from: "network" });
    expect(asked("/meta/sets.json")).toEqual(["primary", "mirror"]);
  });

  it("gives a host that does not answer eight seconds", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    double.setMode("primary", "hang");
    const result = fetchSetsBundle({ ...options, timeoutMs: undefined });
    await vi.waitFor(() => expect(asked("/meta/sets.json")).toEqual(["primary"]), { interval: 5 });
    await vi.advanceTimersByTimeAsync(7_900);
    expect(asked("/meta/sets.json")).toEqual(["primary"]);
    await vi.advanceTimersByTimeAsync(200);
    vi.useRealTimers();
    expect(await result).toMatchObject({ ok: true, from: "network" });
    expect(asked("/meta/sets.json")).toEqual(["primary", "mirror"]);
  });

  it.each<[string, unknown]>([
    ["an empty date, even with sets", { ...sets.bundle, date: "" }],
    ["no sets list", { date: "2026-10-11", sets: {} }],
  ])("rejects a bundle with %s", async (_, body) => {
    double.setFile("/meta/sets.json", JSON.stringify(body));
    expect(await fetchSetsBundle(options)).toEqual({ ok: false, message: SETS_UNAVAILABLE_MESSAGE });
    expect(asked("/meta/sets.json")).toEqual(["primary", "mirror"]);
  });

  it("answers the stored copy when no host answers, and fails without one", async () => {
    double.setMode("primary", "503");
    double.setMode("mirror", "404");
    expect(await fetchSetsBundle(options)).toEqual({ ok: false, message: SETS_UNAVAILABLE_MESSAGE });
    double.resetModes();
    await fetchSetsBundle(options);
    double.setMode("primary", "503");
    double.setMode("mirror", "html");
    const cached = await fetchSetsBundle(options);
    expect(cached).toMatchObject({ ok: true, from: "cache" });
    expect(cached.ok && cached.bundle.date).toBe("2026-10-11");
  });

  it("counts a mirror's older bundle as the stored copy and keeps that copy", async () => {
    await fetchSetsBundle(options);
    const before = storage.getItem(SETS_LAST_GOOD_KEY);
    double.setMode("primary", "503");
    double.setFile("/meta/sets.json", dated("2026-10-09"));
    const result = await fetchSetsBundle(options);
    expect(result).toMatchObject({ ok: true, from: "cache" });
    expect(result.ok && result.bundle.date).toBe("2026-10-11");
    expect(storage.getItem(SETS_LAST_GOOD_KEY)).toBe(before);
    // A newer one replaces it.
    double.setFile("/meta/sets.json", dated("2026-10-12"));
    expect(await fetchSetsBundle(options)).toMatchObject({ ok: true, from: "network" });
    expect(storedDate()).toBe("2026-10-12");
  });

  it("keeps the previous copy, and every other key, when storage is full", async () => {
    await fetchSetsBundle(options);
    storage.setItem(SETS_CARD_SNAPSHOT_KEY, '{"zqa":[]}');
    storage.refusing.add(SETS_LAST_GOOD_KEY);
    double.setFile("/meta/sets.json", dated("2026-10-12"));
    const result = await fetchSetsBundle(options);
    expect(result.ok && [result.from, result.bundle.date]).toEqual(["network", "2026-10-12"]);
    expect(storedDate()).toBe("2026-10-11");
    expect(storage.getItem(SETS_CARD_SNAPSHOT_KEY)).toBe('{"zqa":[]}');
  });
});

describe("a set's gallery", () => {
  const galleryRequests = () => double.log.filter((r) => r.path.startsWith("/meta/sets/")).map((r) => `${r.host} ${r.path}`);

  it("asks the primary host by the lower-cased code and remembers the answer", async () => {
    const first = await fetchSetGallery("ZQC", options);
    expect(first?.cards.map((c) => c.name)).toEqual(sets.galleries.get("zqc")!.cards.map((c) => c.name));
    expect(first?.tokens).toHaveLength(2);
    expect(await fetchSetGallery("zqc", options)).toBe(first);
    expect(galleryRequests()).toEqual(["primary /meta/sets/zqc.json"]);
    expect(double.log[0].userAgent).toBe(USER_AGENT);
  });

  it("falls back to the mirror, then to the built-in copy", async () => {
    double.setMode("primary", "503");
    double.setMode("mirror", "404");
    expect(await fetchSetGallery("zqd", options)).toBeDefined();
    expect(galleryRequests()).toEqual(["primary /meta/sets/zqd.json", "mirror /meta/sets/zqd.json", "www /meta/sets/zqd.json"]);
  });

  it("tries the next source for a gallery with both lists empty, and forgets a failure", async () => {
    double.setFile("/meta/sets/zqe.json", JSON.stringify({ code: "zqe", cards: [], tokens: [] }));
    expect(await fetchSetGallery("zqe", options)).toBeUndefined();
    expect(galleryRequests()).toHaveLength(3);
    double.setFile("/meta/sets/zqe.json", JSON.stringify(sets.galleries.get("zqe")));
    expect(await fetchSetGallery("zqe", options)).toBeDefined();
  });

  it.each<[string, string[]]>([
    ["Zq.C/../x", ["primary /meta/sets/zqcx.json"]],
    ["!!!", []],
    ["", []],
  ])("asks for %s as %j", async (code, requests) => {
    await fetchSetGallery(code, { ...options, sites: [double.site("primary")], builtInOrigin: undefined, pageFetch: async () => new Response("", { status: 404 }) });
    expect(galleryRequests()).toEqual(requests);
  });
});
