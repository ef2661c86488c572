// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installCloudDouble, type CloudDouble } from "../testing/cloudDouble";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { createAppStore } from "../store";
import type { TrackedMatch, TrackerStatus } from "../tracker/types";
import { buildPing, countMatchesLast24h, dayKey, LAST_SENT_KEY, maybeSendHealthPing, shouldSendToday } from "./healthPing";
import { HEALTH_SENDS } from "./ui/HealthReportRow";

// Background work finishes in its own time on a busy machine; only the outcome is checked.
const PATIENCE = { timeout: 15_000, interval: 20 };

const NOW = new Date(2026, 9, 1, 23, 59, 0).getTime();
const ended = (msAgo: number): TrackedMatch => ({ matchId: `m${msAgo}`, startedAt: NOW - msAgo - 1000, endedAt: NOW - msAgo, eventId: "Ladder", bestOf: 1, myTeamId: 1, games: [], result: "win" });
const status: TrackerStatus = { logPath: "/x/Player.log", logFound: true, detailedLogs: true, lastEventAt: NOW, matchesRecorded: 2, parseErrors: 3, localPlayer: "Me", backfillDone: true };

let shell: FakeShell;
let double: CloudDouble;
let ids: string[];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
  shell = installFakeShell();
  double = installCloudDouble(shell);
  window.localStorage.clear();
  ids = ["0f8e2b1c-3d4a-4b6c-8d9e-0a1b2c3d4e5f", "1f8e2b1c-3d4a-4b6c-8d9e-0a1b2c3d4e5f"];
  let current: string | null = null;
  shell.answers.set("install_id_ensure", () => (current ??= ids.shift()!));
  shell.answers.set("install_id_clear", () => ((current = null), null));
  double.on("POST", "/functions/v1/health-ping", { json: { ok: true } });
});

afterEach(() => {
  vi.useRealTimers();
  shell.remove();
  vi.unstubAllGlobals();
});

const sent = () => double.calls("POST", "/functions/v1/health-ping").map((r) => r.body as Record<string, unknown>);

describe("the report", () => {
  it("sends exactly its eight keys, with the publishable key", async () => {
    expect(await maybeSendHealthPing({ enabled: true, status, matches: [ended(1000)] })).toBe("sent");
    expect(Object.keys(sent()[0])).toEqual(["installId", "appVersion", "parserVersion", "os", "logFound", "detailedLogs", "parseErrors", "matchesLast24h"]);
    expect(sent()[0]).toMatchObject({ installId: "0f8e2b1c-3d4a-4b6c-8d9e-0a1b2c3d4e5f", parserVersion: "1", logFound: true, detailedLogs: true, parseErrors: 3, matchesLast24h: 1 });
    expect(double.calls("POST", "/functions/v1/health-ping")[0].headers.get("authorization")).toMatch(/^Bearer sb_publishable_/);
  });

  it("without a status says no log, unknown detail, no errors", () => {
    expect(buildPing("id", null, [], NOW)).toMatchObject({ logFound: false, detailedLogs: null, parseErrors: 0, matchesLast24h: 0 });
  });

  it.each<[string, number, number]>([
    ["exactly 24 hours ago", 86_400_000, 1],
    ["a moment more", 86_400_001, 0],
    ["in the future", -1, 0],
    ["just now", 0, 1],
  ])("a match that ended %s counts %i", (_name, ago, n) => {
    expect(countMatchesLast24h([ended(ago)], NOW)).toBe(n);
  });
});

describe("once a day", () => {
  it("two starts on one day send one report; a failed one is tried again", async () => {
    double.on("POST", "/functions/v1/health-ping", { status: 503, json: {} });
    expect(await maybeSendHealthPing({ enabled: true, status, matches: [] })).toBe("failed");
    expect(window.localStorage.getItem(LAST_SENT_KEY)).toBeNull();
    double.on("POST", "/functions/v1/health-ping", { json: { ok: true } });
    expect(await maybeSendHealthPing({ enabled: true, status, matches: [] })).toBe("sent");
    expect(await maybeSendHealthPing({ enabled: true, status, matches: [] })).toBe("skipped");
    expect(sent()).toHaveLength(2);
  });

  it("two asks while the first report is on its way send it once", async () => {
    const outcomes = await Promise.all([
      maybeSendHealthPing({ enabled: true, status, matches: [] }),
      maybeSendHealthPing({ enabled: true, status, matches: [] }),
    ]);
    expect(outcomes).toEqual(["sent", "sent"]);
    expect(sent()).toHaveLength(1);
    expect(await maybeSendHealthPing({ enabled: true, status, matches: [] })).toBe("skipped");
  });

  it("a report at 23:59 and a start at 00:01 send again", async () => {
    await maybeSendHealthPing({ enabled: true, status, matches: [] });
    expect(window.localStorage.getItem(LAST_SENT_KEY)).toBe("2026-10-01");
    vi.setSystemTime(new Date(2026, 9, 2, 0, 1).getTime());
    expect(shouldSendToday()).toBe(true);
    expect(await maybeSendHealthPing({ enabled: true, status, matches: [] })).toBe("sent");
    expect(dayKey(new Date(2026, 0, 5))).toBe("2026-01-05");
  });

  it("is skipped when off, outside the desktop shell, or without an id", async () => {
    expect(await maybeSendHealthPing({ enabled: false, status, matches: [] })).toBe("skipped");
    shell.answers.set("install_id_ensure", new Error("no app data dir"));
    expect(await maybeSendHealthPing({ enabled: true, status, matches: [] })).toBe("skipped");
    shell.remove();
    expect(await maybeSendHealthPing({ enabled: true, status, matches: [] })).toBe("skipped");
    expect(sent()).toEqual([]);
  });
});

describe("the switch in the store", () => {
  it("on sends at once; off and on again the same day sends with a new id", async () => {
    const store = createAppStore();
    store.getState().setHealthPing(true);
    await vi.waitFor(() => expect(sent()).toHaveLength(1), PATIENCE);
    store.getState().setHealthPing(false);
    await vi.waitFor(() => expect(shell.calls("install_id_clear")).toHaveLength(1), PATIENCE);
    store.getState().setHealthPing(true);
    await vi.waitFor(() => expect(sent()).toHaveLength(2), PATIENCE);
    expect(sent()[1].installId).not.toBe(sent()[0].installId);
  });

  it("keeps what its last step did: sent, then skipped the same day", async () => {
    const store = createAppStore();
    expect(store.getState().healthReport).toBeNull();
    store.getState().setHealthPing(true);
    await vi.waitFor(() => expect(store.getState().healthReport).toBe("sent"), PATIENCE);
    await store.getState().sendHealthReportIfDue();
    expect(store.getState().healthReport).toBe("skipped");
    expect(sent()).toHaveLength(1);
  });

  it("counts the matches recorded here, not those restored from the account", async () => {
    const store = createAppStore();
    const restored = [ended(10), ended(20), ended(30)].map((m) => ({ ...m, matchId: `r-${m.matchId}` }));
    store.setState({ trackerLocal: [], restoredMatches: restored, trackerMatches: restored, trackerStatus: status });
    store.getState().setHealthPing(true);
    await vi.waitFor(() => expect(sent()).toHaveLength(1), PATIENCE);
    expect(sent()[0].matchesLast24h).toBe(0);
  });
});

it("the privacy card names every system the report can come from", () => {
  expect(HEALTH_SENDS).toContain("Windows, macOS or Linux");
});

// The card promises "nothing else, ever": every field of the report is named in its list.
it("the privacy card names every field the report sends", () => {
  const named: Record<string, string> = {
    installId: "a random ID for this install",
    appVersion: "app version",
    parserVersion: "log-parser version",
    os: "Windows, macOS or Linux",
    logFound: "whether the Arena log was found",
    detailedLogs: "whether Detailed Logs are on",
    parseErrors: "how many lines failed to parse",
    matchesLast24h: "how many matches were recorded in the last 24 hours",
  };
  expect(Object.keys(buildPing("id", status, [], NOW))).toEqual(Object.keys(named));
  const list = HEALTH_SENDS.join("\n");
  for (const phrase of Object.values(named)) expect(list).toContain(phrase);
});
