import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FetchLike } from "../../site/siteFetch";
import { createCardPacer, isSlowLookup, RATE_LIMIT_RETRIES } from "./pacer";

const API = "https://api.scryfall.com";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});
afterEach(() => vi.useRealTimers());

// A service double that notes when each request was sent and answers with `status(url, attempt)`.
function timedService(status: (url: string, n: number) => number | Response = () => 200) {
  const sent: { url: string; at: number }[] = [];
  const fetch: FetchLike = async (url) => {
    sent.push({ url, at: Date.now() });
    const s = status(url, sent.filter((x) => x.url === url).length);
    return typeof s === "number" ? new Response("{}", { status: s }) : s;
  };
  return { sent, fetch };
}

describe("the card-data service pace", () => {
  it.each([
    [`${API}/cards/collection`, true],
    [`${API}/cards/named?exact=Shock`, true],
    [`${API}/cards/search?q=t%3Aland`, true],
    [`${API}/cards/arena/87001`, false],
    [`${API}/cards/aec5d380-d354-4750-931a-6c91853e2edc`, false],
    ["not a url", false],
  ])("%s is a slow lookup: %s", (url, slow) => expect(isSlowLookup(url)).toBe(slow));

  it("starts at most 10 requests a second", async () => {
    const service = timedService();
    const pacer = createCardPacer({ fetch: service.fetch });
    const all = Promise.all([1, 2, 3, 4, 5].map((id) => pacer.fetch(`${API}/cards/arena/${id}`)));
    await vi.advanceTimersByTimeAsync(1000);
    await all;
    expect(service.sent.map((s) => s.at)).toEqual([0, 100, 200, 300, 400]);
  });

  it("starts collection and named lookups 500 ms apart while other lookups go on between them", async () => {
    const service = timedService();
    const pacer = createCardPacer({ fetch: service.fetch });
    const asked = [
      pacer.fetch(`${API}/cards/collection`, { method: "POST", body: "{}" }),
      pacer.fetch(`${API}/cards/named?exact=Shock`),
      pacer.fetch(`${API}/cards/arena/1`),
      pacer.fetch(`${API}/cards/arena/2`),
    ];
    await vi.advanceTimersByTimeAsync(2000);
    await Promise.all(asked);
    expect(service.sent.map((s) => [s.url.replace(API, ""), s.at])).toEqual([
      ["/cards/collection", 0],
      ["/cards/arena/1", 100],
      ["/cards/arena/2", 200],
      ["/cards/named?exact=Shock", 500],
    ]);
  });

  it("pauses every request for the time a 429 asks, then sends it again", async () => {
    const service = timedService((url, n) =>
      url.endsWith("/1") && n === 1 ? new Response("", { status: 429, headers: { "retry-after": "2" } }) : 200,
    );
    const pacer = createCardPacer({ fetch: service.fetch });
    const first = pacer.fetch(`${API}/cards/arena/1`);
    await vi.advanceTimersByTimeAsync(0);
    const second = pacer.fetch(`${API}/cards/arena/2`);
    await vi.advanceTimersByTimeAsync(3000);
    expect((await first).status).toBe(200);
    expect((await second).status).toBe(200);
    expect(service.sent.map((s) => [s.url.replace(API, ""), s.at])).toEqual([
      ["/cards/arena/1", 0],
      ["/cards/arena/1", 2000],
      ["/cards/arena/2", 2100],
    ]);
  });

  it("backs off further on repeated 429s and answers the last one, never an endless wait", async () => {
    const service = timedService(() => 429);
    const pacer = createCardPacer({ fetch: service.fetch });
    const answer = pacer.fetch(`${API}/cards/arena/9`);
    await vi.advanceTimersByTimeAsync(60_000);
    expect((await answer).status).toBe(429);
    expect(service.sent.map((s) => s.at)).toEqual([0, 1000, 3000]);
    expect(service.sent).toHaveLength(RATE_LIMIT_RETRIES + 1);
  });

  it("does not send a stream body twice", async () => {
    const service = timedService(() => 429);
    const pacer = createCardPacer({ fetch: service.fetch });
    const body = new ReadableStream<Uint8Array>({ start: (c) => c.close() });
    const answer = pacer.fetch(`${API}/cards/collection`, { method: "POST", body });
    await vi.advanceTimersByTimeAsync(10_000);
    expect((await answer).status).toBe(429);
    expect(service.sent).toHaveLength(1);
  });

  it("passes network failures to the caller and keeps the pace for the rest", async () => {
    const sent: number[] = [];
    const pacer = createCardPacer({
      fetch: async (url) => {
        sent.push(Date.now());
        if (url.endsWith("/1")) throw new TypeError("offline");
        return new Response("{}");
      },
    });
    const failed = pacer.fetch(`${API}/cards/arena/1`);
    const ok = pacer.fetch(`${API}/cards/arena/2`);
    await expect(failed).rejects.toThrow("offline");
    await vi.advanceTimersByTimeAsync(100);
    expect((await ok).status).toBe(200);
    expect(sent).toEqual([0, 100]);
  });
});
