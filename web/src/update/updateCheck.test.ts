import { afterEach, describe, expect, it } from "vitest";
import { hang, json, startServer, text, type LocalServer, type Route } from "../testing/localServer";
import { checkVersionFallback, NOT_REACHED_MESSAGE, readVersionRecord } from "./updateCheck";

const servers: LocalServer[] = [];
afterEach(async () => {
  await Promise.all(servers.splice(0).map((s) => s.close()));
});

async function site(route: Route): Promise<LocalServer> {
  const s = await startServer(route);
  servers.push(s);
  return s;
}

describe("version fallback over the site and its mirror", () => {
  it("takes the mirror's record when the primary answers 404", async () => {
    const primary = await site(json(404, { error: "not found" }));
    const mirror = await site(json(200, { version: "4.0.0", notes: "New things", downloads: { linux: "https://x/y" } }));
    const result = await checkVersionFallback({ sites: [primary.origin, mirror.origin], now: () => 1234 });
    expect(result).toEqual({
      status: "update",
      remote: { version: "4.0.0", notes: "New things", downloads: { linux: "https://x/y" } },
    });
    expect(primary.requests[0]!.url).toBe("/version.json?t=1234");
    expect(primary.requests[0]!.headers.accept).toBe("application/json");
    expect(mirror.requests).toHaveLength(1);
  });

  it("stops at the primary when it answers", async () => {
    const primary = await site(json(200, { version: "3.9.9" }));
    const mirror = await site(json(200, { version: "9.0.0" }));
    expect(await checkVersionFallback({ sites: [`${primary.origin}/`, mirror.origin] })).toEqual({
      status: "latest",
      remote: { version: "3.9.9" },
    });
    expect(mirror.requests).toHaveLength(0);
  });

  it("moves on to the mirror when the primary never answers", async () => {
    const primary = await site(hang);
    const mirror = await site(json(200, { version: "3.10.0" }));
    const result = await checkVersionFallback({ sites: [primary.origin, mirror.origin], timeoutMs: 200 });
    expect(result).toMatchObject({ status: "update", remote: { version: "3.10.0" } });
  });

  it.each([
    ["no version on either site", json(200, { notes: "x" }), json(200, { version: "" })],
    ["HTML with 200 and a list", text(200, "<!doctype html><p>Hi</p>"), json(200, [{ version: "5.0.0" }])],
    ["a version that is not text", json(200, { version: 5 }), text(503, "busy")],
  ])("answers the not-reached error for %s", async (_name, first, second) => {
    const primary = await site(first);
    const mirror = await site(second);
    expect(await checkVersionFallback({ sites: [primary.origin, mirror.origin] })).toEqual({
      status: "error",
      message: NOT_REACHED_MESSAGE,
    });
  });

  it("asks a site listed twice only once", async () => {
    const primary = await site(json(500, {}));
    await checkVersionFallback({ sites: [primary.origin, `${primary.origin}/`] });
    expect(primary.requests).toHaveLength(1);
  });
});

describe("readVersionRecord", () => {
  it.each([
    [{ version: "1.0.0", notes: 3 }, { version: "1.0.0" }],
    [{ version: " " }, undefined],
    [null, undefined],
    ["1.0.0", undefined],
  ])("%j", (body, expected) => {
    expect(readVersionRecord(body)).toEqual(expected);
  });
});
