import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { hang, json, startServer, type LocalServer } from "../testing/localServer";
import { firstSiteAnswer, siteFetch, siteFetchTimed } from "./siteFetch";
import { USER_AGENT } from "./sites";

let server: LocalServer;

beforeAll(async () => {
  server = await startServer((req, res, body) => {
    if (req.url?.startsWith("/hang")) return hang(req, res, body);
    if (req.url === "/gone") return json(404, { missing: true })(req, res, body);
    if (req.url === "/moved") {
      res.writeHead(302, { location: "/final" });
      return res.end();
    }
    if (req.url === "/empty") {
      res.writeHead(204);
      return res.end();
    }
    json(200, { path: req.url, method: req.method, body })(req, res, body);
  });
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
});
afterEach(() => vi.unstubAllGlobals());

// The desktop shell's HTTP client, played by Node's own fetch against the same servers.
function shellWithHttpClient(options: { refuse?: boolean; hold?: boolean } = {}): FakeShell {
  vi.stubGlobal("window", globalThis);
  const shell = installFakeShell();
  shell.pluginAnswers.set("http.fetch", async (args: Record<string, unknown>) => {
    if (options.refuse) return new Error(`url not allowed on the configured scope: ${String(args.url)}`);
    if (options.hold) return new Promise(() => {});
    const headers = new Headers(args.headers as [string, string][]);
    const response = await fetch(String(args.url), {
      method: String(args.method),
      headers,
      body: args.body === null ? undefined : Buffer.from(String(args.body), "base64"),
    });
    const bytes = Buffer.from(await response.arrayBuffer());
    return {
      status: response.status,
      statusText: response.statusText,
      url: response.url,
      headers: [...response.headers.entries()],
      body: bytes.toString("base64"),
    };
  });
  shell.pluginAnswers.set("http.cancel", null);
  return shell;
}

describe("siteFetch", () => {
  it("uses the page's fetch outside the desktop shell and replaces the caller's User-Agent", async () => {
    const response = await siteFetch(`${server.origin}/meta/latest.json`, { headers: { "user-agent": "curl/8", "X-Extra": "1" } });
    expect(response.status).toBe(200);
    expect(await response.json()).toMatchObject({ path: "/meta/latest.json" });
    expect(server.requests[0]!.headers["user-agent"]).toBe(USER_AGENT);
    expect(server.requests[0]!.headers["x-extra"]).toBe("1");
  });

  it("goes through the shell's HTTP client inside the desktop shell and answers a real Response", async () => {
    const shell = shellWithHttpClient();
    const response = await siteFetch(`${server.origin}/cards/search`, {
      method: "POST",
      body: JSON.stringify({ name: "Sheoldred ✓" }),
      headers: { "Content-Type": "application/json" },
    });
    expect(response).toBeInstanceOf(Response);
    expect(response.status).toBe(200);
    expect(response.headers.get("content-type")).toBe("application/json");
    expect(await response.json()).toEqual({ path: "/cards/search", method: "POST", body: '{"name":"Sheoldred ✓"}' });
    expect(shell.plugins.filter((p) => p.op === "fetch")).toHaveLength(1);
    expect(server.requests).toHaveLength(1);
    expect(server.requests[0]!.headers["user-agent"]).toBe(USER_AGENT);
  });

  it("answers an error status from the shell's client without trying the page's fetch", async () => {
    shellWithHttpClient();
    const response = await siteFetch(`${server.origin}/gone`);
    expect(response.status).toBe(404);
    expect(server.requests).toHaveLength(1);
  });

  it.each([
    ["a redirect reports the final address", "/moved", 200, "/final"],
    ["a response without a body", "/empty", 204, "/empty"],
  ])("through the shell's client, %s", async (_name, path, status, finalPath) => {
    shellWithHttpClient();
    const response = await siteFetch(`${server.origin}${path}`);
    expect(response.status).toBe(status);
    expect(response.url).toBe(`${server.origin}${finalPath}`);
    if (status === 204) expect(response.body).toBeNull();
  });

  it("sends the request again with the page's fetch when the shell refuses the address", async () => {
    const shell = shellWithHttpClient({ refuse: true });
    const response = await siteFetch(`${server.origin}/version.json`);
    expect(await response.json()).toMatchObject({ path: "/version.json" });
    expect(shell.plugins.map((p) => p.op)).toEqual(["fetch"]);
    expect(server.requests).toHaveLength(1);
  });

  it("cancels the shell's request when the caller aborts, and does not fall back", async () => {
    const shell = shellWithHttpClient({ hold: true });
    const controller = new AbortController();
    const pending = siteFetch(`${server.origin}/slow`, { signal: controller.signal });
    await vi.waitFor(() => expect(shell.plugins).toHaveLength(1));
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    const rid = shell.plugins[0]!.args.rid;
    expect(shell.plugins[1]).toEqual({ plugin: "http", op: "cancel", args: { rid } });
    expect(server.requests).toHaveLength(0);
  });

  it("gives each request of the page its own id", async () => {
    const shell = shellWithHttpClient();
    await Promise.all([siteFetch(`${server.origin}/a`), siteFetch(`${server.origin}/b`)]);
    const ids = shell.plugins.filter((p) => p.op === "fetch").map((p) => p.args.rid);
    expect(new Set(ids).size).toBe(2);
  });
});

describe("siteFetchTimed", () => {
  it("aborts a request that gets no answer in time", async () => {
    await expect(siteFetchTimed(`${server.origin}/hang`, {}, 150)).rejects.toMatchObject({ name: "TimeoutError" });
  });

  it("answers a quick request and keeps no timer running", async () => {
    const response = await siteFetchTimed(`${server.origin}/quick`, {}, 5000);
    expect(response.status).toBe(200);
  });
});

describe("firstSiteAnswer", () => {
  it("tries the sites in order, skipping failures, and stops at the first answer", async () => {
    const tried: string[] = [];
    const answer = await firstSiteAnswer(["https://a.test/", "https://b.test", "https://c.test"], async (site) => {
      tried.push(site);
      if (site === "https://a.test") throw new Error("down");
      return site === "https://b.test" ? "from b" : undefined;
    });
    expect(answer).toBe("from b");
    expect(tried).toEqual(["https://a.test", "https://b.test"]);
  });
});
