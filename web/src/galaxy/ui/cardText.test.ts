// The card text source against a real local HTTP server whose answers change per card and per visit.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { CardTextSource, readCardFaces } from "./cardText";

let server: Server;
let origin = "";
const asked: string[] = [];
// Per card id: the answers of its next requests, in order; "hang" never answers.
const script = new Map<string, (number | "hang")[]>();
const hanging: (() => void)[] = [];

beforeAll(async () => {
  server = createServer((req, res) => {
    const id = decodeURIComponent(req.url!.replace("/cards/", ""));
    asked.push(id);
    const next = script.get(id)?.shift() ?? 200;
    if (next === "hang") {
      hanging.push(() => res.destroy());
      return;
    }
    res.writeHead(next, { "content-type": "application/json" });
    res.end(next === 200 ? JSON.stringify({ name: `Card ${id}`, type_line: "Instant", mana_cost: "{R}", oracle_text: `Text of ${id}.` }) : "{}");
  });
  await new Promise<void>((r) => server.listen(0, "127.0.0.1", () => r()));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  hanging.forEach((end) => end());
  await new Promise<void>((r) => server.close(() => r()));
});

beforeEach(() => {
  asked.length = 0;
  script.clear();
});

describe("card text", () => {
  it("keeps an answer: a second look asks nothing", async () => {
    const source = new CardTextSource(origin);
    const first = await source.load("a");
    expect(first).toMatchObject({ kind: "text", faces: [{ typeLine: "Instant", manaCost: "{R}", oracleText: "Text of a." }] });
    expect(await source.load("a")).toEqual(first);
    expect(asked).toEqual(["a"]);
  });

  it("keeps a card the service does not know as none", async () => {
    const source = new CardTextSource(origin);
    script.set("gone", [404]);
    expect(await source.load("gone")).toEqual({ kind: "none" });
    expect(await source.load("gone")).toEqual({ kind: "none" });
    expect(asked).toEqual(["gone"]);
  });

  it("shows a card passed quickly when it is looked at again: the aborted request kept nothing", async () => {
    const source = new CardTextSource(origin);
    script.set("passed", ["hang"]);
    const passed = source.load("passed");
    await new Promise((r) => setTimeout(r, 30));
    const next = source.load("next");
    expect(await passed).toEqual({ kind: "aborted" });
    expect((await next).kind).toBe("text");
    expect(await source.load("passed")).toMatchObject({ kind: "text", faces: [{ oracleText: "Text of passed." }] });
    expect(asked).toEqual(["passed", "next", "passed"]);
  });

  it.each([
    ["a busy service", 429],
    ["a server error", 503],
    ["a bad gateway", 502],
  ])("asks again after %s", async (_, status) => {
    const source = new CardTextSource(origin);
    script.set("flaky", [status]);
    expect(await source.load("flaky")).toEqual({ kind: "failed", reason: `HTTP ${status}` });
    expect((await source.load("flaky")).kind).toBe("text");
    expect(asked).toEqual(["flaky", "flaky"]);
  });

  it("asks again after a network failure", async () => {
    const closed = createServer();
    await new Promise<void>((r) => closed.listen(0, "127.0.0.1", () => r()));
    const port = (closed.address() as AddressInfo).port;
    await new Promise<void>((r) => closed.close(() => r()));
    let down = true;
    const source = new CardTextSource(origin, (url, init) => fetch(down ? String(url).replace(origin, `http://127.0.0.1:${port}`) : url, init));
    expect((await source.load("net")).kind).toBe("failed");
    down = false;
    expect((await source.load("net")).kind).toBe("text");
  });
});

describe("card faces", () => {
  it.each([
    ["a plain card", { type_line: "Creature — Elf", oracle_text: "Hi." }, [{ typeLine: "Creature — Elf", oracleText: "Hi." }]],
    [
      "a split card, each face with its text and the card's type line where it has none",
      { type_line: "Instant // Instant", card_faces: [{ name: "Fire", mana_cost: "{1}{R}", oracle_text: "A" }, { name: "Ice", type_line: "Instant", oracle_text: "B" }] },
      [{ name: "Fire", typeLine: "Instant // Instant", manaCost: "{1}{R}", oracleText: "A" }, { name: "Ice", typeLine: "Instant", oracleText: "B" }],
    ],
    ["fields of the wrong kind", { type_line: 7, oracle_text: ["<b>x</b>"] }, [{ typeLine: "", oracleText: "" }]],
  ])("reads %s", (_, body, faces) => {
    expect(readCardFaces(body)).toMatchObject(faces);
  });

  it.each([null, "text", [1, 2]])("reads nothing from %j", (body) => {
    expect(readCardFaces(body)).toBeNull();
  });
});
