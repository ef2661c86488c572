import { afterEach, describe, expect, it } from "vitest";
import { hang, json, startServer, text, type LocalServer, type Route } from "../testing/localServer";
import { cutText, fetchServiceStatus, readServiceStatus } from "./serviceStatus";

const servers: LocalServer[] = [];
afterEach(async () => {
  await Promise.all(servers.splice(0).map((s) => s.close()));
});
async function site(route: Route): Promise<LocalServer> {
  const s = await startServer(route);
  servers.push(s);
  return s;
}

describe("service status poll", () => {
  it("shows the primary's 'down' even though the mirror says operational", async () => {
    const primary = await site(json(200, { state: "down", headline: "Feed outage" }));
    const mirror = await site(json(200, { state: "operational" }));
    const status = await fetchServiceStatus({ sites: [primary.origin, mirror.origin] });
    expect(status).toMatchObject({ state: "down", headline: "Feed outage" });
    expect(mirror.requests).toHaveLength(0);
  });

  it("falls through to the mirror when the primary hangs past the time-out", async () => {
    const primary = await site(hang);
    const mirror = await site(json(200, { state: "degraded", headline: "Slow" }));
    const status = await fetchServiceStatus({ sites: [primary.origin, mirror.origin], timeoutMs: 200 });
    expect(status).toMatchObject({ state: "degraded" });
  });

  it("answers no status when neither site gives a readable one", async () => {
    const primary = await site(text(200, "<html>"));
    const mirror = await site(json(200, ["down"]));
    expect(await fetchServiceStatus({ sites: [primary.origin, mirror.origin] })).toBeNull();
  });
});

describe("readServiceStatus", () => {
  it.each([
    [{ state: "maintenance", headline: 5, detail: null, updated: "yesterday" }, { state: "operational", headline: "", detail: "", updated: null }],
    [{ state: "down", updated: "2026-01-02T03:04:05Z" }, { state: "down", headline: "", detail: "", updated: Date.UTC(2026, 0, 2, 3, 4, 5) }],
  ])("%j", (body, expected) => {
    expect(readServiceStatus(body)).toEqual(expected);
  });

  it("cuts the headline to 200 characters without splitting one", () => {
    const status = readServiceStatus({ state: "down", headline: "🔥".repeat(300), detail: "x".repeat(500) });
    expect(Array.from(status!.headline)).toHaveLength(200);
    expect(status!.headline).toBe("🔥".repeat(200));
    expect(status!.detail).toHaveLength(400);
    expect(cutText("ab", 5)).toBe("ab");
  });
});
