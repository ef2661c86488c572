// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installCloudDouble, type CloudDouble } from "../testing/cloudDouble";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { resetCloudClient } from "./auth";
import * as friends from "./friends";
import * as profile from "./profile";

const A = { id: "11111111-1111-4111-8111-111111111111", email: "a@example.test" };
let shell: FakeShell;
let double: CloudDouble;

beforeEach(() => {
  shell = installFakeShell();
  double = installCloudDouble(shell);
  resetCloudClient();
  double.signIn(A);
});

afterEach(() => {
  shell.remove();
  vi.unstubAllGlobals();
});

const line = (over: Partial<friends.FriendLine>): friends.FriendLine => ({
  userId: "u",
  name: "Name",
  handle: null,
  isMe: false,
  matches: 0,
  wins: 0,
  losses: 0,
  bestRank: null,
  lastMatch: null,
  ...over,
});

describe("friend codes", () => {
  it.each<[string, string, boolean]>([
    ["abcd-2345", "ABCD2345", true],
    ["ABCD23459", "ABCD2345", true],
    ["ABCD2340", "ABCD2340", false],
    ["ABCD2341", "ABCD2341", false],
    ["ABCI2345", "ABCI2345", false],
    ["ABCL2345", "ABCL2345", false],
    ["ABCO2345", "ABCO2345", false],
    ["ABC 234", "ABC234", false],
    ["ÅBCD2345", "BCD2345", false],
  ])("%j normalises to %j (valid: %s)", (text, normal, valid) => {
    expect(friends.normalizeFriendCode(text)).toBe(normal);
    expect(friends.looksLikeFriendCode(text)).toBe(valid);
  });

  it.each<[string, string]>([
    ["ERROR: no such code", friends.NO_SUCH_CODE],
    ["P0002: no_data_found", friends.NO_SUCH_CODE],
    ["that is your own code", friends.OWN_CODE],
    ["too many tries — wait an hour and try again", "too many tries — wait an hour and try again"],
  ])("a backend answer of %j reads %j", async (message, shown) => {
    double.on("POST", "/rest/v1/rpc/add_friend_by_code", { status: 400, json: { code: "P0001", message, details: null, hint: null } });
    await expect(friends.addFriendByCode("abcd-2345")).rejects.toThrow(shown);
    expect(double.calls("POST", "/rest/v1/rpc/add_friend_by_code")[0].body).toEqual({ code: "ABCD2345" });
  });

  it("an invalid code is refused before the backend", async () => {
    await expect(friends.addFriendByCode("ABC")).rejects.toThrow(friends.INVALID_CODE);
    expect(double.calls("POST", "/rest/v1/rpc/add_friend_by_code")).toEqual([]);
  });
});

describe("friend lines", () => {
  it("reads lines, named by display name, handle or \"Player\", and drops rows it cannot read", async () => {
    double.on("POST", "/rest/v1/rpc/friend_lines", {
      json: [
        { user_id: "me", display_name: null, handle: "ayla", is_me: true, matches: 3, wins: 2, losses: 1, ranks: ["Gold 2", "Platinum 4", "nonsense"], last_match: "2026-10-01T10:00:00+00:00" },
        { user_id: "f1", display_name: "  Bram ", handle: "bram", is_me: false, matches: "x", wins: null, losses: 2, ranks: null, last_match: "soon" },
        { user_id: "f2", display_name: "", handle: null, is_me: "yes" },
        { display_name: "no id" },
        "garbage",
      ],
    });
    const lines = await friends.friendLines(90);
    expect(double.calls("POST", "/rest/v1/rpc/friend_lines")[0].body).toEqual({ season: 90 });
    expect(lines.map((l) => [l.userId, l.name, l.isMe, l.matches, l.wins, l.losses, l.bestRank, l.lastMatch])).toEqual([
      ["me", "ayla", true, 3, 2, 1, "Platinum 4", Date.parse("2026-10-01T10:00:00Z")],
      ["f1", "Bram", false, 0, 0, 2, null, null],
      ["f2", "Player", false, 0, 0, 0, null, null],
    ]);
  });

  it.each<[string, Parameters<CloudDouble["on"]>[2]]>([
    ["an error", { status: 400, json: { message: "bad" } }],
    ["not a list", { json: { lines: [] } }],
    ["HTML", { text: "<html></html>" }],
  ])("%s gives an empty list", async (_name, answer) => {
    double.on("POST", "/rest/v1/rpc/friend_lines", answer);
    expect(await friends.friendLines(null)).toEqual([]);
  });

  it("ranks by wins, then win rate, then fewer losses, then name", () => {
    const ranked = friends.rankFriends([
      line({ name: "Cleo", wins: 5, losses: 5 }),
      line({ name: "bram", wins: 5, losses: 1 }),
      line({ name: "Ayla", wins: 5, losses: 5 }),
      line({ name: "Dex", wins: 9, losses: 9 }),
      line({ name: "Eve", wins: 0, losses: 0 }),
      line({ name: "Fay", wins: 0, losses: 2 }),
    ]);
    expect(ranked.map((l) => l.name)).toEqual(["Dex", "bram", "Ayla", "Cleo", "Eve", "Fay"]);
  });
});

describe("handles and display names", () => {
  it.each<[string, string | null]>([
    ["", "Pick a name for your profile link."],
    ["ab", "Too short — 3 characters minimum."],
    ["a".repeat(25), "Too long — 24 characters maximum."],
    ["-abc", "Use letters, numbers, hyphens or underscores, starting and ending with a letter or number."],
    ["abc_", "Use letters, numbers, hyphens or underscores, starting and ending with a letter or number."],
    ["аdmin", "Use letters, numbers, hyphens or underscores, starting and ending with a letter or number."],
    ["Admin", "That name is reserved. Try another."],
    ["mlg", "That name is reserved. Try another."],
    ["  Ayla_R ", null],
  ])("handleProblem(%j)", (text, problem) => {
    expect(profile.handleProblem(text)).toBe(problem);
  });

  it.each<[string, string | null]>([
    ["x".repeat(41), "Keep it under 40 characters."],
    [`  ${"x".repeat(40)}  `, null],
    ["a<b", "No angle brackets or control characters."],
    ["tab\there", "No angle brackets or control characters."],
    ["   ", null],
  ])("displayNameProblem(%j)", (text, problem) => {
    expect(profile.displayNameProblem(text)).toBe(problem);
  });

  it("a taken handle reads \"That name is already taken.\"; a blank display name is stored as none", async () => {
    double.on("POST", "/rest/v1/rpc/claim_handle", { status: 409, json: { code: "23505", message: 'duplicate key value violates unique constraint "profiles_handle_key"' } });
    await expect(profile.claimHandle("Ayla")).rejects.toThrow(profile.HANDLE_TAKEN);
    expect(double.calls("POST", "/rest/v1/rpc/claim_handle")[0].body).toEqual({ new_handle: "ayla" });
    double.on("PATCH", "/rest/v1/profiles", { status: 204 });
    expect(await profile.setDisplayName("   ")).toBeNull();
    expect(double.calls("PATCH", "/rest/v1/profiles")[0].body).toEqual({ display_name: null });
  });

  it("publishing to a profile that is not public asks for the page first", async () => {
    double.on("POST", "/rest/v1/rpc/set_deck_public", { status: 403, json: { code: "42501", message: "profile is not public" } });
    await expect(profile.setDeckPublic("h", true, "  Deck\n4 Island  ")).rejects.toThrow(profile.PROFILE_NOT_PUBLIC);
    expect(double.calls("POST", "/rest/v1/rpc/set_deck_public")[0].body).toEqual({ deck_hash_in: "h", make_public: true, list_in: "Deck\n4 Island" });
  });

  it("writes nothing without a user", async () => {
    double.user = null;
    resetCloudClient();
    await expect(profile.setProfilePublic(true)).rejects.toThrow(profile.SIGN_IN_FIRST);
  });

  it.each<[string | null, { slug: string | null; publicId: string | null }, string | null]>([
    ["ayla", { slug: "mono-red", publicId: "abc" }, "https://marrowlight.app/u/ayla/mono-red"],
    [null, { slug: "mono-red", publicId: "abc123defg" }, "https://marrowlight.app/d/abc123defg"],
    ["ayla", { slug: null, publicId: null }, null],
  ])("the public link of %j %j", (handle, deck, link) => {
    expect(profile.publicDeckLink(handle, deck)).toBe(link);
  });
});
