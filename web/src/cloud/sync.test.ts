// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installCloudDouble, tableRows, type CloudDouble, type TestUser } from "../testing/cloudDouble";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import type { TrackedMatch } from "../tracker/types";
import { resetCloudClient } from "./auth";
import { backupId } from "./backupRows";
import { pendingDeletes, readDeckSyncMark, readWatermark, writeDeckSyncMark, writeWatermark } from "./marks";
import * as sync from "./sync";
import { restoreMatchesNow, syncMatchesNow } from "./syncRunner";

// Background work finishes in its own time on a busy machine; only the outcome is checked.
const PATIENCE = { timeout: 15_000, interval: 20 };

const A: TestUser = { id: "11111111-1111-4111-8111-111111111111", email: "a@example.test" };
const B: TestUser = { id: "22222222-2222-4222-8222-222222222222", email: "b@example.test" };
const BASE = Date.UTC(2026, 9, 1);

function match(n: number, over: Partial<TrackedMatch> = {}): TrackedMatch {
  return {
    matchId: `m${n}`,
    startedAt: BASE + n * 60_000,
    endedAt: BASE + n * 60_000 + 30_000,
    eventId: "Ladder",
    bestOf: 1,
    myTeamId: 1,
    opponentName: "Rival",
    games: [{ winningTeamId: 1, onPlay: true }],
    result: "win",
    deckName: "Mono Red",
    deckHash: "aaaaaaaaaaaaaaaa",
    deckMain: [1, 2, 3],
    opponentSeen: [],
    ...over,
  };
}

const range = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => from + i);
const noOpponent = () => null;

let shell: FakeShell;
let double: CloudDouble;
let sharing: boolean;
let tables: Record<string, Record<string, unknown>[]>;

// The backend's tables in memory: writes append (or replace by key), reads page through them.
function backend() {
  tables = { shared_matches: [], decks: [], match_backup: [] };
  const keys: Record<string, string> = { shared_matches: "client_hash", decks: "deck_hash", match_backup: "match_id" };
  double.on("GET", "/rest/v1/profiles", () => ({ json: [{ cloud_enabled: sharing }] }));
  double.on("PATCH", "/rest/v1/profiles", (req) => {
    sharing = (req.body as { cloud_enabled: boolean }).cloud_enabled;
    return { json: [{ cloud_enabled: sharing }] };
  });
  for (const table of Object.keys(tables)) {
    double.on("GET", `/rest/v1/${table}`, tableRows(() => tables[table]));
    double.on("POST", `/rest/v1/${table}`, (req) => {
      if (!sharing) return { status: 403, json: { code: "42501", message: `new row violates row-level security policy for table "${table}"` } };
      for (const row of req.body as Record<string, unknown>[]) {
        tables[table] = tables[table].filter((r) => r[keys[table]] !== row[keys[table]]);
        tables[table].push(row);
      }
      return { status: 201 };
    });
    double.on("DELETE", `/rest/v1/${table}`, (req) => {
      const ids = new Set((req.query.get(keys[table]) ?? "").replace(/^in\.\(|\)$/g, "").split(","));
      tables[table] = req.query.has(keys[table]) ? tables[table].filter((r) => !ids.has(String(r[keys[table]]))) : [];
      return { status: 204 };
    });
  }
}

const posts = (table: string) => double.calls("POST", `/rest/v1/${table}`);

beforeEach(() => {
  shell = installFakeShell();
  double = installCloudDouble(shell);
  resetCloudClient();
  window.localStorage.clear();
  sharing = true;
  backend();
  double.signIn(A);
});

afterEach(() => {
  shell.remove();
  vi.unstubAllGlobals();
});

describe("shared rows", () => {
  it("a first run of 450 eligible matches uploads the 200 oldest in chunks of 50, then the rest in later runs", async () => {
    const matches = range(0, 450).map((n) => match(n));
    expect(await sync.uploadNewMatches({ matches, decks: [], oppArchetypeFor: noOpponent })).toEqual({ attempted: 200, uploaded: 200, skipped: 0 });
    expect(posts("shared_matches").map((r) => (r.body as unknown[]).length)).toEqual([50, 50, 50, 50]);
    expect(readWatermark(A.id)).toBe(matches[199].endedAt);
    await sync.uploadNewMatches({ matches, decks: [], oppArchetypeFor: noOpponent });
    await sync.uploadNewMatches({ matches, decks: [], oppArchetypeFor: noOpponent });
    expect(tables.shared_matches).toHaveLength(450);
    expect(readWatermark(A.id)).toBe(matches[449].endedAt);
  });

  it("a history of Historic matches sends no shared row, moves past them, and still saves the deck", async () => {
    const matches = range(0, 5).map((n) => match(n, { eventId: "Historic_Ladder" }));
    expect(await sync.uploadNewMatches({ matches, decks: [], oppArchetypeFor: noOpponent })).toEqual({ attempted: 5, uploaded: 0, skipped: 5 });
    expect(posts("shared_matches")).toEqual([]);
    expect(readWatermark(A.id)).toBe(matches[4].endedAt);
    expect(await sync.uploadDecks({ matches, decks: [] })).toEqual({ found: 1, uploaded: 1 });
    expect(tables.decks[0]).toMatchObject({ deck_hash: "aaaaaaaaaaaaaaaa", format: "historic", name: "Mono Red" });
  });

  it("stops at the first failing chunk and keeps the watermark at what went in", async () => {
    let n = 0;
    double.on("POST", "/rest/v1/shared_matches", () => (++n === 2 ? { status: 503, text: "<html>Maintenance</html>" } : { status: 201 }));
    const matches = range(0, 120).map((i) => match(i));
    expect(await sync.uploadNewMatches({ matches, decks: [], oppArchetypeFor: noOpponent })).toEqual({ attempted: 120, uploaded: 50, skipped: 70 });
    expect(readWatermark(A.id)).toBe(matches[49].endedAt);
  });

  it("never names the opponent or their cards", async () => {
    const m = match(1, { opponentName: "Rival#12345", opponentSeen: [77001, 77002] });
    await sync.uploadNewMatches({ matches: [m], decks: [], oppArchetypeFor: () => ({ slug: "standard-azorius-control", confidence: 0.8 }) });
    const sent = JSON.stringify(posts("shared_matches")[0].body);
    expect(sent).not.toContain("Rival");
    expect(sent).not.toContain("77001");
    expect(tables.shared_matches[0]).toMatchObject({ opp_archetype: "standard-azorius-control", opp_confidence: 0.8, my_archetype: "standard-mono-red" });
  });
});

describe("decks", () => {
  it("writes nothing for an unchanged deck set, and again when a deck gains a card", async () => {
    const matches = [match(1), match(2, { deckHash: "bbbbbbbbbbbbbbbb", deckName: "Azorius" })];
    expect(await sync.uploadDecks({ matches, decks: [] })).toEqual({ found: 2, uploaded: 2 });
    expect(await sync.uploadDecks({ matches, decks: [] })).toEqual({ found: 2, uploaded: 0 });
    const grown = [match(3, { deckMain: [1, 2, 3, 4] }), ...matches];
    expect(await sync.uploadDecks({ matches: grown, decks: [] })).toEqual({ found: 2, uploaded: 2 });
    expect(posts("decks")).toHaveLength(2);
  });
});

describe("backups", () => {
  it("backs up 500 of 1,200 pending matches a run, oldest start first, after reading the account's ids in ranges", async () => {
    const matches = range(0, 1200).map((n) => match(n));
    const first = await sync.backupMatches({ matches });
    expect(first).toEqual({ pending: 1200, uploaded: 500 });
    const backedUp = new Set(tables.match_backup.map((r) => r.match_id));
    expect(backedUp.has(await backupId(A.id, "m0"))).toBe(true);
    expect(backedUp.has(await backupId(A.id, "m499"))).toBe(true);
    expect(backedUp.has(await backupId(A.id, "m500"))).toBe(false);
    await sync.backupMatches({ matches });
    expect(await sync.backupMatches({ matches })).toEqual({ pending: 200, uploaded: 200 });
    expect(await sync.backupMatches({ matches })).toEqual({ pending: 0, uploaded: 0 });
    const reads = double.calls("GET", "/rest/v1/match_backup").slice(-2);
    expect(reads.map((r) => [r.query.get("offset"), r.query.get("limit")])).toEqual([
      ["0", "1000"],
      ["1000", "1000"],
    ]);
  });

  it.each<[string, Parameters<CloudDouble["on"]>[2]]>([
    ["HTML with 200", { status: 200, text: "<!doctype html><p>Maintenance</p>" }],
    ["a list of the wrong thing", { json: { rows: [] } }],
    ["401", { status: 401, json: { message: "JWT expired" } }],
    ["429", { status: 429, json: { message: "slow down" } }],
    ["503", { status: 503, json: { message: "down" }, headers: { "retry-after": "0" } }],
    ["a truncated list", { status: 200, text: '[{"match_id":"ab', headers: { "content-type": "application/json" } }],
  ])("a read of the account's ids that answers %s uploads nothing, and restores nothing", async (_name, answer) => {
    double.on("GET", "/rest/v1/match_backup", answer);
    expect(await sync.backupMatches({ matches: [match(1)] })).toEqual({ pending: 0, uploaded: 0 });
    expect(posts("match_backup")).toEqual([]);
    expect(await restoreMatchesNow()).toEqual([]);
  });

  it("reads 1,200 backed-up matches back over two ranges, dropping rows it cannot read", async () => {
    tables.match_backup = [
      ...(await Promise.all(range(0, 1200).map(async (n) => ({ user_id: A.id, match_id: await backupId(A.id, `m${n}`), started_at: new Date(BASE + n).toISOString(), ended_at: new Date(BASE + n).toISOString(), best_of: 1, games: [], result: "win" })))),
      { user_id: A.id, match_id: "", started_at: "x" },
      { user_id: A.id, match_id: "f".repeat(64), started_at: "not a time" },
    ];
    const restored = await sync.fetchBackupMatches();
    expect(restored).toHaveLength(1200);
    expect(restored[0]).not.toHaveProperty("opponentName");
  });
});

describe("switching sharing", () => {
  it("off deletes the shared rows, the decks and the backup, in that order, and forgets both marks", async () => {
    writeWatermark(A.id, 5);
    writeDeckSyncMark(A.id, "sig");
    await sync.setCloudEnabled(false);
    expect(double.requests.filter((r) => r.method === "DELETE").map((r) => r.path)).toEqual([
      "/rest/v1/shared_matches",
      "/rest/v1/decks",
      "/rest/v1/match_backup",
    ]);
    expect(readWatermark(A.id)).toBe(0);
    expect(readDeckSyncMark(A.id)).toBe("");
  });

  it("without a user answers \"Sign in first.\"", async () => {
    double.user = null;
    await expect(sync.setCloudEnabled(true)).rejects.toThrow("Sign in first.");
  });

  it("off while an upload is under way: the run leaves no watermark, so the rows go up again next time", async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    double.on("POST", "/rest/v1/shared_matches", async () => {
      await gate;
      return { status: 201 };
    });
    const matches = range(0, 10).map((n) => match(n));
    const run = sync.uploadNewMatches({ matches, decks: [], oppArchetypeFor: noOpponent });
    await vi.waitFor(() => expect(posts("shared_matches")).toHaveLength(1), PATIENCE);
    await sync.setCloudEnabled(false);
    release();
    await run;
    expect(readWatermark(A.id)).toBe(0);
  });

  it("a second call while one runs answers at once with nothing", async () => {
    const matches = range(0, 10).map((n) => match(n));
    const [one, two] = await Promise.all([
      sync.uploadNewMatches({ matches, decks: [], oppArchetypeFor: noOpponent }),
      sync.uploadNewMatches({ matches, decks: [], oppArchetypeFor: noOpponent }),
    ]);
    expect([one.uploaded, two.uploaded].sort()).toEqual([0, 10]);
  });
});

describe("another account on the same machine", () => {
  it("starts from its own marks: its decks are saved and its matches shared", async () => {
    const matches = [match(1), match(2)];
    await sync.uploadNewMatches({ matches, decks: [], oppArchetypeFor: noOpponent });
    await sync.uploadDecks({ matches, decks: [] });
    expect(readDeckSyncMark(A.id)).not.toBe("");

    double.signIn(B);
    resetCloudClient();
    expect(readWatermark(B.id)).toBe(0);
    expect(await sync.uploadDecks({ matches, decks: [] })).toEqual({ found: 1, uploaded: 1 });
    expect(await sync.uploadNewMatches({ matches, decks: [], oppArchetypeFor: noOpponent })).toMatchObject({ uploaded: 2 });
    expect(tables.decks.map((d) => d.user_id)).toEqual([B.id]);
  });
});

describe("deletions", () => {
  it("that fail stay recorded for the user, stay out of restores, and are retried at the next sync", async () => {
    tables.match_backup = [{ user_id: A.id, match_id: await backupId(A.id, "m1"), started_at: new Date(BASE).toISOString(), best_of: 1, games: [], result: "win" }];
    double.on("DELETE", "/rest/v1/match_backup", { status: 503, json: { message: "down" } });
    await sync.deleteBackupMatches(["m1"]);
    expect(pendingDeletes(A.id)).toEqual(["m1"]);
    expect(await restoreMatchesNow()).toEqual([]);

    backend();
    tables.match_backup = [{ user_id: A.id, match_id: await backupId(A.id, "m1"), started_at: new Date(BASE).toISOString(), best_of: 1, games: [], result: "win" }];
    await syncMatchesNow({ local: [match(2)], meta: null });
    expect(pendingDeletes(A.id)).toEqual([]);
    // The sync's backup of the local match finishes before the next case.
    await vi.waitFor(() => expect(posts("match_backup").length).toBeGreaterThan(0), PATIENCE);
    expect(tables.match_backup.map((r) => r.match_id)).not.toContain(await backupId(A.id, "m1"));
  });

  it("are another user's to retry only when they were made for that user", async () => {
    double.on("DELETE", "/rest/v1/match_backup", { status: 503, json: { message: "down" } });
    await sync.deleteBackupMatches(["m9"]);
    expect(pendingDeletes(A.id)).toEqual(["m9"]);
    expect(pendingDeletes(B.id)).toEqual([]);
  });
});

describe("chunked", () => {
  it.each<[number, number, number[]]>([
    [120, 50, [50, 50, 20]],
    [50, 50, [50]],
    [0, 50, []],
    [7, 0, [7]],
    [7, -3, [7]],
  ])("%i items by %i", (n, size, lengths) => {
    expect(sync.chunked(range(0, n), size).map((c) => c.length)).toEqual(lengths);
  });
});
