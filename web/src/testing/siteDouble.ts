// Local doubles of the product web site (primary, www, mirror), the card-data API and its image host,
// served over plain HTTP on an ephemeral loopback port. Each host is a path prefix
// ("http://127.0.0.1:<port>/primary/meta/latest.json"), so one server plays them all. Modes decide how
// a host answers; every request is logged.
import { appendFileSync } from "node:fs";
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo, Socket } from "node:net";
import type { SiteFixture } from "./siteFixture";

export type SiteHost = "primary" | "www" | "mirror";
export type DoubleMode = "ok" | "404" | "429" | "503" | "html" | "empty" | "truncated" | "hang" | "stale" | "huge" | "deep" | "bom";

export interface LoggedRequest {
  host: string;
  method: string;
  path: string;
  query: string;
  userAgent: string | null;
}

export interface SiteDouble {
  origin: string;
  // The base URL of a host, as a site list names it.
  site(host: SiteHost): string;
  cardApi: string;
  imageHost: string;
  // How a host answers: for every path, or only for paths starting with `pathPrefix`.
  setMode(host: SiteHost | "cards", mode: DoubleMode, pathPrefix?: string): void;
  resetModes(): void;
  // Replaces the file a path serves on every site host.
  setFile(path: string, body: string): void;
  log: LoggedRequest[];
  close(): Promise<void>;
}

const TINY_JPEG = Buffer.from(
  "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDA0MDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==",
  "base64",
);

function cardJson(card: { name: string; scryfallId: string; cmc: number; type?: string; land?: boolean; layout?: string }, origin: string) {
  const images = (id: string) => ({
    small: `https://cards.scryfall.io/small/front/${id[0]}/${id[1]}/${id}.jpg`,
    normal: `https://cards.scryfall.io/normal/front/${id[0]}/${id[1]}/${id}.jpg`,
    large: `https://cards.scryfall.io/large/front/${id[0]}/${id[1]}/${id}.jpg`,
    art_crop: `https://cards.scryfall.io/art_crop/front/${id[0]}/${id[1]}/${id}.jpg`,
  });
  const typeLine = card.land ? "Land" : (card.type ?? "creature").replace(/^./, (c) => c.toUpperCase());
  const base = { object: "card", id: card.scryfallId, name: card.name, cmc: card.cmc, uri: `${origin}/cards/${card.scryfallId}` };
  if (card.name.includes(" // ")) {
    // Two-face cards carry their images and type lines on the faces.
    const [front, back] = card.name.split(" // ");
    return {
      ...base,
      card_faces: [
        { name: front, type_line: typeLine, mana_cost: "{2}{U}", image_uris: images(card.scryfallId) },
        { name: back, type_line: typeLine, mana_cost: "" },
      ],
    };
  }
  return { ...base, type_line: typeLine, mana_cost: card.land ? "" : "{1}{R}", image_uris: images(card.scryfallId) };
}

function deepJson(levels: number): string {
  return `${"[".repeat(levels)}${"]".repeat(levels)}`;
}

export interface SiteDoubleOptions {
  // Also appends every request as one JSON line to this file.
  logFile?: string;
}

// Starts the doubles on 127.0.0.1 with an ephemeral port, serving the fixture's files.
export async function startSiteDouble(fixture: SiteFixture, options: SiteDoubleOptions = {}): Promise<SiteDouble> {
  const files = new Map(fixture.files);
  const modes = new Map<string, { mode: DoubleMode; prefix: string }[]>();
  const log: LoggedRequest[] = [];
  const sockets = new Set<Socket>();
  const hanging = new Set<ServerResponse>();

  const modeFor = (host: string, path: string): DoubleMode => {
    const rules = modes.get(host) ?? [];
    for (let i = rules.length - 1; i >= 0; i--) if (path.startsWith(rules[i].prefix)) return rules[i].mode;
    return "ok";
  };

  const send = (res: ServerResponse, status: number, body: string | Buffer, type = "application/json") => {
    res.writeHead(status, { "Content-Type": type, "Access-Control-Allow-Origin": "*", "Content-Length": Buffer.byteLength(body) });
    res.end(body);
  };

  const failByMode = (res: ServerResponse, mode: DoubleMode, body: string | undefined): boolean => {
    switch (mode) {
      case "404":
        send(res, 404, '{"object":"error","status":404}');
        return true;
      case "429":
        send(res, 429, '{"object":"error","status":429}');
        return true;
      case "503":
        send(res, 503, "<html><body>Service unavailable</body></html>", "text/html");
        return true;
      case "html":
        send(res, 200, "<!doctype html><html><body>Welcome</body></html>", "text/html");
        return true;
      case "empty":
        send(res, 200, "");
        return true;
      case "truncated":
        send(res, 200, (body ?? "{}").slice(0, Math.max(1, Math.floor((body ?? "{}").length / 2))));
        return true;
      case "hang":
        hanging.add(res);
        res.writeHead(200, { "Content-Type": "application/json", "Access-Control-Allow-Origin": "*" });
        res.write((body ?? "{").slice(0, 10));
        return true;
      case "huge": {
        // More than 16 MiB of valid JSON, streamed.
        res.writeHead(200, { "Content-Type": "application/json", "Access-Control-Allow-Origin": "*" });
        const chunk = `"${"x".repeat(1024 * 1024 - 3)}",`;
        res.write("[");
        for (let i = 0; i < 17; i++) res.write(chunk);
        res.end('""]');
        return true;
      }
      case "deep":
        send(res, 200, deepJson(100_000));
        return true;
      default:
        return false;
    }
  };

  const serveSite = (host: string, path: string, res: ServerResponse) => {
    const mode = modeFor(host, path);
    let body = files.get(path);
    if (mode === "stale" && path === "/meta/latest.json") {
      const earlier = fixture.dates[fixture.dates.length - 2];
      body = earlier ? files.get(`/meta/${earlier}.json`) : body;
    }
    if (failByMode(res, mode, body)) return;
    if (body === undefined) return send(res, 404, '{"error":"not found"}');
    send(res, 200, mode === "bom" ? `\ufeff${body}` : body);
  };

  const readBody = (req: IncomingMessage) =>
    new Promise<string>((resolve) => {
      const parts: Buffer[] = [];
      req.on("data", (c: Buffer) => parts.push(c));
      req.on("end", () => resolve(Buffer.concat(parts).toString("utf8")));
      req.on("error", () => resolve(""));
    });

  let origin = "";
  const serveCards = async (path: string, query: URLSearchParams, req: IncomingMessage, res: ServerResponse) => {
    const mode = modeFor("cards", path);
    if (failByMode(res, mode, undefined)) return;
    if (req.method === "POST" && path === "/cards/collection") {
      let asked: unknown[] = [];
      try {
        const parsed = JSON.parse(await readBody(req)) as { identifiers?: unknown[] };
        asked = Array.isArray(parsed.identifiers) ? parsed.identifiers : [];
      } catch {
        return send(res, 400, '{"object":"error","status":400}');
      }
      if (asked.length > 75) return send(res, 422, '{"object":"error","status":422}');
      const data: unknown[] = [];
      const notFound: unknown[] = [];
      for (const item of asked) {
        const name = String((item as { name?: unknown }).name ?? "").toLowerCase();
        const card =
          fixture.cards.get(name) ?? [...fixture.cards.values()].find((c) => c.name.toLowerCase().split(" // ")[0] === name);
        if (card) data.push(cardJson(card, origin));
        else notFound.push({ name: (item as { name?: unknown }).name });
      }
      return send(res, 200, JSON.stringify({ object: "list", not_found: notFound, data }));
    }
    if (path === "/cards/named") {
      const exact = (query.get("exact") ?? "").toLowerCase();
      const card = fixture.cards.get(exact);
      return card ? send(res, 200, JSON.stringify(cardJson(card, origin))) : send(res, 404, '{"object":"error","status":404}');
    }
    const byId = /^\/cards\/([^/]+)$/.exec(path);
    if (byId) {
      const card = fixture.cardsById.get(decodeURIComponent(byId[1]));
      return card ? send(res, 200, JSON.stringify(cardJson(card, origin))) : send(res, 404, '{"object":"error","status":404}');
    }
    send(res, 404, '{"object":"error","status":404}');
  };

  const server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://double");
    const [, host = "", ...rest] = url.pathname.split("/");
    const path = `/${rest.join("/")}`;
    const entry: LoggedRequest = { host, method: req.method ?? "GET", path, query: url.search.replace(/^\?/, ""), userAgent: req.headers["user-agent"] ?? null };
    log.push(entry);
    if (options.logFile) appendFileSync(options.logFile, `${JSON.stringify(entry)}\n`);
    if (req.method === "OPTIONS") {
      res.writeHead(204, { "Access-Control-Allow-Origin": "*", "Access-Control-Allow-Headers": "*", "Access-Control-Allow-Methods": "GET, POST" });
      return res.end();
    }
    if (host === "primary" || host === "www" || host === "mirror") return serveSite(host, path, res);
    if (host === "cards") return void serveCards(path, url.searchParams, req, res);
    if (host === "images") return send(res, fixture.cardsById.has(path.split("/").pop()?.replace(/\.jpg$/, "") ?? "") ? 200 : 404, TINY_JPEG, "image/jpeg");
    send(res, 404, "{}");
  });
  server.on("connection", (socket: Socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;

  return {
    origin,
    site: (host) => `${origin}/${host}`,
    cardApi: `${origin}/cards`,
    imageHost: `${origin}/images`,
    setMode: (host, mode, pathPrefix = "/") => {
      const rules = modes.get(host) ?? [];
      rules.push({ mode, prefix: pathPrefix });
      modes.set(host, rules);
    },
    resetModes: () => modes.clear(),
    setFile: (path, body) => files.set(path, body),
    log,
    close: () =>
      new Promise<void>((resolve) => {
        for (const res of hanging) res.destroy();
        for (const socket of sockets) socket.destroy();
        server.close(() => resolve());
      }),
  };
}
