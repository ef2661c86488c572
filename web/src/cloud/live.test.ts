// @vitest-environment happy-dom
// The cloud modules of the page against a real backend of our own (scripts/backend, with the
// stand-in sign-in provider), as `backend/tests/run.sh web` starts them: every call the page makes,
// on the real gateway and database. Without $MLG_LIVE_BACKEND (an ordinary `npm test`) there is no
// backend, and these cases do not run.
import { get } from "node:http";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import type { TrackedMatch } from "../tracker/types";
import * as auth from "./auth";
import { PROJECT_URL, SESSION_KEY } from "./config";
import * as friends from "./friends";
import { maybeSendHealthPing } from "./healthPing";
import * as profile from "./profile";
import { fetchRollup } from "./rollup";
import { authSessionStore } from "./sessionStorage";
import * as sync from "./sync";
import { restoreMatchesNow, syncMatchesNow } from "./syncRunner";

const LIVE = process.env.MLG_LIVE_BACKEND ?? "";
const SITE_CALLBACK = "https://marrowlight.app/auth/callback.html";

let shell: FakeShell;

// One step of the browser's way through the sign-in: the redirect it is sent on.
function redirectOf(url: string): Promise<{ status: number; location: string }> {
  return new Promise((resolve, reject) => {
    get(url, (res) => {
      res.resume();
      resolve({ status: res.statusCode ?? 0, location: String(res.headers.location ?? "") });
    }).on("error", reject);
  });
}
const answered: { method: string; path: string; status: number }[] = [];
const realFetch = globalThis.fetch;

function fileStore(s: FakeShell) {
  const entries = new Map<string, unknown>();
  s.pluginAnswers.set("store.load", null);
  s.pluginAnswers.set("store.get", (a: Record<string, unknown>) => ({ exists: entries.has(String(a.key)), value: entries.get(String(a.key)) ?? null }));
  s.pluginAnswers.set("store.set", (a: Record<string, unknown>) => (entries.set(String(a.key), a.value), null));
  s.pluginAnswers.set("store.delete", (a: Record<string, unknown>) => entries.delete(String(a.key)));
  s.pluginAnswers.set("store.has", (a: Record<string, unknown>) => entries.has(String(a.key)));
  s.pluginAnswers.set("store.save", null);
}

const match = (n: number, over: Partial<TrackedMatch> = {}): TrackedMatch => ({
  matchId: `live-${n}`,
  startedAt: Date.UTC(2026, 9, 1) + n * 600_000,
  endedAt: Date.UTC(2026, 9, 1) + n * 600_000 + 300_000,
  eventId: "Ladder",
  bestOf: 1,
  myTeamId: 1,
  opponentName: "Rival#1",
  opponentSeen: [],
  games: [{ winningTeamId: n % 2 === 0 ? 1 : 2, onPlay: true }],
  result: n % 2 === 0 ? "win" : "loss",
  deckName: "Mono Red",
  deckHash: "aaaaaaaaaaaaaaaa",
  deckMain: [70001, 70002, 70003],
  seasonOrdinal: 90,
  myRank: "Gold 2",
  ...over,
});

describe.skipIf(LIVE === "")("the cloud modules against a real backend", () => {
  beforeAll(() => {
    shell = installFakeShell();
    fileStore(shell);
    shell.answers.set("install_id_ensure", "0f8e2b1c-3d4a-4b6c-8d9e-0a1b2c3d4e5f");
    auth.resetCloudClient();
    // The project's address is the backend on this machine.
    vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      const to = url.startsWith(PROJECT_URL) ? LIVE + url.slice(PROJECT_URL.length) : url;
      const r = await realFetch(to, init);
      if (to.startsWith(LIVE)) answered.push({ method: (init?.method ?? "GET").toUpperCase(), path: new URL(to).pathname, status: r.status });
      return r;
    });
  });

  afterAll(() => {
    vi.unstubAllGlobals();
    shell.remove();
  });

  it("signs in through the provider and the code link", async () => {
    shell.pluginAnswers.set("opener.open_url", null);
    await auth.startSignIn("google");
    const handed = String(shell.plugins.find((p) => p.plugin === "opener")!.args.url);
    let next = handed.replace(PROJECT_URL, LIVE);
    while (!next.startsWith(SITE_CALLBACK)) {
      const r = await redirectOf(next);
      expect(r.status).toBe(302);
      next = r.location;
    }
    const code = new URL(next).searchParams.get("code")!;
    expect(await auth.completeSignIn(`mlg://auth?code=${code}`)).toMatchObject({ status: "signed-in" });
    expect((await auth.getCurrentUser())?.email).toBe("player@example.test");
  });

  it("shares, backs up and saves decks, and reads them back", async () => {
    await sync.setCloudEnabled(true);
    expect(await sync.isCloudEnabled()).toBe(true);
    const local = Array.from({ length: 6 }, (_, n) => match(n));
    expect(await syncMatchesNow({ local, meta: null })).toEqual({ attempted: 6, uploaded: 6, skipped: 0 });
    await vi.waitFor(async () => expect(await sync.fetchBackupMatches()).toHaveLength(6), { timeout: 15_000 });
    await vi.waitFor(async () => expect(await sync.fetchCloudDecks()).toHaveLength(1), { timeout: 15_000 });
    const restored = await restoreMatchesNow();
    expect(restored[0]).toMatchObject({ bestOf: 1, myTeamId: 1, deckName: "Mono Red" });
    expect(restored[0]).not.toHaveProperty("opponentName");
    await sync.deleteBackupMatches(["live-0"]);
    expect(await sync.fetchBackupMatches()).toHaveLength(5);
  });

  it("friends, the handle, the profile page and a published deck", async () => {
    expect(await friends.myFriendCode(false)).toMatch(friends.FRIEND_CODE_RE);
    await expect(friends.addFriendByCode("ZZZZ2222")).rejects.toThrow(friends.NO_SUCH_CODE);
    const lines = await friends.friendLines(90);
    expect(lines).toHaveLength(1);
    expect(lines[0]).toMatchObject({ isMe: true, matches: 6, wins: 3, losses: 3, bestRank: "Gold 2" });
    expect(await profile.claimHandle("Live_Player")).toBe("live_player");
    expect(await profile.setDisplayName("  Live  ")).toBe("Live");
    await expect(profile.setDeckPublic("aaaaaaaaaaaaaaaa", true, "Deck\n4 Mountain")).rejects.toThrow(profile.PROFILE_NOT_PUBLIC);
    await profile.setProfilePublic(true);
    expect(await profile.fetchProfileSettings()).toEqual({ handle: "live_player", profilePublic: true, displayName: "Live" });
    expect(await profile.setDeckPublic("aaaaaaaaaaaaaaaa", true, "Deck\n4 Mountain")).toBe(true);
    const deck = (await sync.fetchCloudDecks())[0];
    expect(profile.publicDeckLink("live_player", deck)).toBe("https://marrowlight.app/u/live_player/mono-red");
  });

  it("reads the community numbers and sends the health report", async () => {
    expect(await fetchRollup("standard", 1)).toEqual([]);
    expect(await maybeSendHealthPing({ enabled: true, status: null, matches: [match(1)] })).toBe("sent");
  });

  it("sharing off empties the account; signing out removes the saved session", async () => {
    await sync.setCloudEnabled(false);
    expect(await sync.fetchBackupMatches()).toEqual([]);
    expect(await sync.fetchCloudDecks()).toEqual([]);
    await auth.signOut();
    expect(await authSessionStore().getItem(SESSION_KEY)).toBeNull();
    expect(await auth.getCurrentUser()).toBeNull();
  });

  it("every call the page made was answered without an error, but the two meant to fail", () => {
    const failed = answered.filter((a) => a.status >= 400);
    expect(failed.map((a) => `${a.method} ${a.path} ${a.status}`)).toEqual([
      "POST /rest/v1/rpc/add_friend_by_code 400",
      "POST /rest/v1/rpc/set_deck_public 403",
    ]);
    expect(answered.length).toBeGreaterThan(30);
  });
});
