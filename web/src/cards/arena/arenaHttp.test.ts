// The caches over real HTTP: a local card-data service and a local product site, reached through the
// site fetch as the pages reach them.
import { afterAll, beforeAll, beforeEach, expect, it } from "vitest";
import { json, startServer, text, type LocalServer } from "../../testing/localServer";
import { USER_AGENT } from "../../site/sites";
import { createArenaCardsCache } from "./arenaCards";
import { createArenaMetaCache } from "./arenaMeta";
import { createNameTableLoader } from "./nameTable";
import { createCardPacer } from "./pacer";
import { memoryStorage, serviceCard } from "./testDoubles.test-helpers";

let service: LocalServer;
let site: LocalServer;
let mirror: LocalServer;

beforeAll(async () => {
  service = await startServer((req, res, body) => {
    const id = Number(/\/cards\/arena\/(\d+)$/.exec(req.url ?? "")?.[1]);
    if (id === 1) return json(200, serviceCard(1, { name: "Real Card" }))(req, res, body);
    if (id === 2) return text(200, "<html>maintenance</html>")(req, res, body);
    if (id === 3) {
      res.writeHead(429, { "retry-after": "0" });
      return res.end();
    }
    return json(404, { object: "error", status: 404 })(req, res, body);
  });
  site = await startServer(text(502, "bad gateway"));
  mirror = await startServer(json(200, { "2": { n: "Mirror Name", t: "Instant" }, "3": "Rate Limited" }));
});
afterAll(async () => {
  await Promise.all([service.close(), site.close(), mirror.close()]);
});
beforeEach(() => {
  service.requests.length = 0;
});

it("looks cards up at the service, falls back to the mirror's table, and sends the program's headers", async () => {
  const pacer = createCardPacer();
  const nameTable = createNameTableLoader({ sites: [site.origin, mirror.origin] });
  const meta = createArenaMetaCache({ fetch: pacer.fetch, apiOrigin: service.origin, nameTable, storage: memoryStorage() });
  const cards = createArenaCardsCache({ fetch: pacer.fetch, apiOrigin: service.origin, nameTable, storage: memoryStorage() });

  await meta.resolveArenaMetaBatch([1, 2, 3, 4]);
  expect(meta.peekSeenCard(1)?.name).toBe("Real Card");
  expect(meta.peekArenaMeta(2)).toMatchObject({ name: "Mirror Name", typeLine: "Instant", partial: true });
  expect(meta.peekArenaMeta(3)).toMatchObject({ name: "Rate Limited", partial: true });
  expect(meta.peekArenaMeta(4)).toBeNull();

  const records = await cards.resolveArenaCards([1, 4]);
  expect(records.get(1)?.name).toBe("Real Card");
  expect(records.has(4)).toBe(false);

  const asked = service.requests.map((r) => r.url);
  // The rate-limited id was sent again before its 429 reached the cache.
  expect(asked.filter((u) => u === "/cards/arena/3")).toHaveLength(3);
  expect(service.requests[0].headers["user-agent"]).toBe(USER_AGENT);
  expect(service.requests[0].headers.accept).toBe("application/json");
  expect(site.requests.map((r) => r.url)).toEqual(["/meta/arena-names.json"]);
  expect(mirror.requests).toHaveLength(1);
}, 20_000);
