// The main window's caches as the pages get them: one pace for both, through the site fetch.
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { USER_AGENT } from "../../site/sites";
import { resolveArenaCards } from "./arenaCards";
import { peekSeenCard, resolveArenaMetaBatch } from "./arenaMeta";
import { lookupNamedCards } from "../cardService";
import { serviceCard } from "./testDoubles.test-helpers";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

it("paces the metadata batch and the record lookups together, at most 10 requests a second", async () => {
  const sent: { url: string; at: number; headers: Headers }[] = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    sent.push({ url, at: Date.now(), headers: new Headers(init.headers) });
    const id = /\/cards\/arena\/(\d+)$/.exec(url)?.[1];
    if (!id) return new Response("not here", { status: 404 });
    return new Response(JSON.stringify(serviceCard(Number(id))), { status: 200 });
  });
  const batch = resolveArenaMetaBatch([1, 2, 3]);
  const records = resolveArenaCards([4, 5, 6, 7]);
  await vi.advanceTimersByTimeAsync(3000);
  await batch;
  expect((await records).get(7)?.name).toBe("Card 7");
  expect(peekSeenCard(3)?.name).toBe("Card 3");
  const service = sent.filter((s) => s.url.startsWith("https://api.scryfall.com/cards/arena/"));
  expect(service).toHaveLength(7);
  const starts = service.map((s) => s.at);
  for (let i = 1; i < starts.length; i++) expect(starts[i] - starts[i - 1]).toBeGreaterThanOrEqual(100);
  expect(service[0].headers.get("accept")).toBe("application/json");
  expect(service[0].headers.get("user-agent")).toBe(USER_AGENT);
});

it("puts the batch name lookups on the same pace: collection requests 500 ms apart, lookups by id between", async () => {
  const sent: { path: string; at: number }[] = [];
  vi.stubGlobal("fetch", async (url: string) => {
    const path = new URL(url).pathname;
    sent.push({ path, at: Date.now() });
    const id = /\/cards\/arena\/(\d+)$/.exec(path)?.[1];
    if (id) return new Response(JSON.stringify(serviceCard(Number(id))), { status: 200 });
    if (path === "/cards/collection") return new Response(JSON.stringify({ data: [], not_found: [] }), { status: 200 });
    return new Response("", { status: 404 });
  });
  const names = Array.from({ length: 80 }, (_, i) => `Name ${i}`);
  const named = lookupNamedCards(names);
  const records = resolveArenaCards([11, 12]);
  await vi.advanceTimersByTimeAsync(3000);
  await Promise.all([named, records]);
  const service = sent.filter((s) => s.path.startsWith("/cards/"));
  expect(service.map((s) => s.path).sort()).toEqual(["/cards/arena/11", "/cards/arena/12", "/cards/collection", "/cards/collection"]);
  for (let i = 1; i < service.length; i++) expect(service[i].at - service[i - 1].at).toBeGreaterThanOrEqual(100);
  const collections = service.filter((s) => s.path === "/cards/collection").map((s) => s.at);
  expect(collections[1] - collections[0]).toBeGreaterThanOrEqual(500);
  // The lookups by id did not wait for the second collection request.
  expect(service.findIndex((s) => s.path === "/cards/arena/12")).toBeLessThan(3);
});
