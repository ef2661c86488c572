import { afterEach, describe, expect, it, vi } from "vitest";
import { CatalogueError, type CatalogueProblem } from "./catalogueCheck";
import { loadUniverse } from "./loadUniverse";
import { tinyCatalogue } from "./testCatalogue.test-helpers";

const { meta, bin } = tinyCatalogue();
const BASE = "https://galaxy.test/glimmerfen/";

// A body delivered in `pieces` chunks; `stallAfter` chunks are sent and then nothing more.
function streamed(bytes: Uint8Array, pieces: number, stallAfter = Infinity) {
  const size = Math.ceil(bytes.length / pieces);
  let sent = 0;
  return new ReadableStream<Uint8Array>({
    pull(controller) {
      if (sent >= stallAfter) return new Promise(() => {});
      const chunk = bytes.subarray(sent * size, (sent + 1) * size);
      sent += 1;
      if (chunk.length === 0) controller.close();
      else controller.enqueue(chunk.slice());
    },
  });
}

function server(files: Record<string, () => Response>) {
  const asked: string[] = [];
  const fetcher = vi.fn(async (url: string) => {
    asked.push(url);
    const answer = files[url.slice(BASE.length)];
    return answer ? answer() : new Response("not found", { status: 404 });
  });
  return { fetch: fetcher as unknown as typeof fetch, asked };
}

const metaFile = (value: unknown = meta) => () => new Response(JSON.stringify(value));
const binFile = (body: BodyInit, length?: number) => () =>
  new Response(body, { headers: length === undefined ? {} : { "content-length": String(length) } });

afterEach(() => vi.useRealTimers());

describe("loadUniverse", () => {
  it("reports the header, then bytes as they arrive, then the charted count", async () => {
    const { fetch } = server({ "data/universe-meta.json": metaFile(), "data/universe.bin": binFile(streamed(bin, 4), bin.length) });
    const steps: [number, string][] = [];
    const u = await loadUniverse((f, label) => steps.push([Math.round(f * 1000) / 1000, label]), { base: BASE, fetch, locale: "en-US" });
    expect(u.count).toBe(14);
    expect(steps[0]).toEqual([0.02, "Reading star catalogue"]);
    expect(steps[1]).toEqual([0.08, "Downloading star positions"]);
    const bytes = steps.filter(([, l]) => l === "Downloading star positions").map(([f]) => f);
    expect(bytes.length).toBeGreaterThanOrEqual(5);
    expect(bytes.at(-1)).toBe(0.7);
    expect([...bytes].sort((a, b) => a - b)).toEqual(bytes);
    expect(steps.slice(-2)).toEqual([[0.74, "Indexing the catalogue"], [0.8, "14 cards charted"]]);
  });

  it("reads a body without a length whole", async () => {
    const { fetch } = server({ "data/universe-meta.json": metaFile(), "data/universe.bin": binFile(bin.slice()) });
    const headers = new Response(bin.slice()).headers;
    expect(headers.get("content-length")).toBeNull();
    expect((await loadUniverse(undefined, { base: BASE, fetch })).name(0)).toBe("Lightning Bolt");
  });

  it.each<[string, Record<string, () => Response>, RegExp, CatalogueProblem]>([
    ["no header", {}, /^This build has no star catalogue, so the galaxy has no stars to show\. .*“The card galaxy”/, "missing"],
    ["a header that is not JSON", { "data/universe-meta.json": () => new Response("<html>") }, /universe-meta\.json is damaged: it is not JSON/, "damaged"],
    ["a header of another version", { "data/universe-meta.json": metaFile({ ...meta, version: 5 }) }, /^Data format v5 but this build expects v4\./, "damaged"],
    ["no columns", { "data/universe-meta.json": metaFile() }, /^universe\.bin missing\./, "damaged"],
    ["a body shorter than announced", { "data/universe-meta.json": metaFile(), "data/universe.bin": binFile(streamed(bin.subarray(0, 100), 2), bin.length) }, /universe\.bin was cut short: 100 of \d+ bytes arrived/, "damaged"],
    ["a body of the wrong size", { "data/universe-meta.json": metaFile(), "data/universe.bin": binFile(bin.subarray(0, bin.length - 1).slice()) }, /universe\.bin is damaged/, "damaged"],
  ])("fails clearly on %s", async (_, files, message, problem) => {
    const { fetch } = server(files);
    const failure = await loadUniverse(undefined, { base: BASE, fetch }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(CatalogueError);
    expect((failure as CatalogueError).message).toMatch(message);
    expect((failure as CatalogueError).problem).toBe(problem);
  });

  it("tells a player of a build without a catalogue no file name or build setting", async () => {
    const { fetch } = server({});
    const failure = (await loadUniverse(undefined, { base: BASE, fetch }).catch((error: unknown) => error)) as Error;
    expect(failure.message).not.toMatch(/universe|\.json|\.bin|MLG_|-D|tools\/|from-bulk/);
  });

  it("does not fetch the columns of a header it cannot read", async () => {
    const { fetch, asked } = server({ "data/universe-meta.json": metaFile({ ...meta, version: 3 }), "data/universe.bin": binFile(bin.slice()) });
    await expect(loadUniverse(undefined, { base: BASE, fetch })).rejects.toThrow(/v3/);
    expect(asked).toEqual([`${BASE}data/universe-meta.json`]);
  });

  it("gives up on a download that stops delivering", async () => {
    vi.useFakeTimers();
    const { fetch } = server({ "data/universe-meta.json": metaFile(), "data/universe.bin": binFile(streamed(bin, 4, 1), bin.length) });
    const loading = loadUniverse(undefined, { base: BASE, fetch, stallMs: 5000 });
    const failed = expect(loading).rejects.toThrow("universe.bin stalled: no data for 5 s.");
    await vi.advanceTimersByTimeAsync(5000);
    await failed;
  });
});
