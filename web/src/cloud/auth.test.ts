// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installCloudDouble, sessionOf, type CloudDouble, type TestUser } from "../testing/cloudDouble";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import * as auth from "./auth";
import { AUTH_REDIRECT, SESSION_KEY } from "./config";

const A = { id: "11111111-1111-4111-8111-111111111111", email: "ayla@example.test", user_metadata: { full_name: "Ayla Reyes" } };
const M = { id: "99999999-9999-4999-8999-999999999999", email: "mallory@example.test" };

let shell: FakeShell;
let double: CloudDouble;

async function s256(verifier: string): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier)));
  return btoa(String.fromCharCode(...digest)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

// Starts a Google sign-in and answers the address handed to the browser.
async function startGoogle(): Promise<URL> {
  const opened: string[] = [];
  shell.pluginAnswers.set("opener.open_url", (a: Record<string, unknown>) => (opened.push(String(a.url)), null));
  await auth.startSignIn("google");
  return new URL(opened[0]);
}

function backendExchangesCodes(user: TestUser) {
  double.on("POST", "/auth/v1/token", async (req) => {
    const body = req.body as { auth_code?: string; code_verifier?: string };
    if (req.query.get("grant_type") !== "pkce" || body.auth_code !== "the-code") return { status: 404, json: { code: "flow_state_not_found", message: "invalid flow state" } };
    if ((await s256(body.code_verifier ?? "")) !== challenge) return { status: 400, json: { code: "bad_code_verifier", message: "code challenge does not match" } };
    double.user = user;
    return { json: sessionOf(user), headers: { "x-supabase-api-version": "2024-01-01" } };
  });
}

let challenge = "";

beforeEach(() => {
  shell = installFakeShell();
  double = installCloudDouble(shell);
  auth.resetCloudClient();
  window.localStorage.clear();
  challenge = "";
});

afterEach(() => {
  shell.remove();
  vi.unstubAllGlobals();
});

describe("provider sign-in", () => {
  it("opens the provider in the browser with a PKCE challenge, and the code link signs in", async () => {
    const url = await startGoogle();
    expect(url.pathname).toBe("/auth/v1/authorize");
    expect(url.searchParams.get("provider")).toBe("google");
    expect(url.searchParams.get("redirect_to")).toBe(AUTH_REDIRECT);
    expect(url.searchParams.get("code_challenge_method")).toBe("s256");
    challenge = url.searchParams.get("code_challenge")!;
    backendExchangesCodes(A);

    const result = await auth.completeSignIn("MLG://AUTH?code=the-code");
    expect(result).toMatchObject({ status: "signed-in", user: { id: A.id } });
    expect(double.file.has(SESSION_KEY)).toBe(true);
    expect(Object.keys(window.localStorage).filter((k) => k.includes("auth-token"))).toEqual([]);
  });

  it("a link with tokens instead of a code signs nobody in and asks the backend nothing", async () => {
    const forged = "mlg://auth#access_token=stolen&refresh_token=stolen-too&expires_in=3600&token_type=bearer";
    double.on("GET", "/auth/v1/user", { json: sessionOf(M).user });
    const result = await auth.completeSignIn(forged);
    expect(result).toEqual({ status: "error", message: "no credentials in callback" });
    expect(double.requests).toEqual([]);
    expect(double.file.has(SESSION_KEY)).toBe(false);
    expect(await auth.getStoredUser()).toBeNull();
  });

  it("a code without the verifier this machine stored signs nobody in", async () => {
    challenge = "x".repeat(43);
    backendExchangesCodes(M);
    const result = await auth.completeSignIn("mlg://auth?code=the-code");
    expect(result.status).toBe("error");
    expect(double.file.has(SESSION_KEY)).toBe(false);
  });

  it.each<[string, string]>([
    ["mlg://auth?error=access_denied", "access_denied"],
    ["mlg://auth?error=server_error&error_description=%3Cb%3EDown%3C%2Fb%3E", "<b>Down</b>"],
    ["mlg://auth?state=1", "no credentials in callback"],
    ["mlg://auth?code=", "no credentials in callback"],
    ["mlg://auth?code=a&code=b", "no credentials in callback"],
    ["mlg://authx?code=the-code", "no credentials in callback"],
  ])("%s reports %j", async (link, message) => {
    expect(await auth.completeSignIn(link)).toEqual({ status: "error", message });
    expect(double.file.has(SESSION_KEY)).toBe(false);
  });
});

describe("signing out", () => {
  it("offline, still removes the session from auth.json, so the next start is signed out", async () => {
    double.signIn(A);
    expect((await auth.getStoredUser())?.id).toBe(A.id);
    double.offline = true;
    await expect(auth.signOut()).resolves.toBeUndefined();
    expect(double.file.has(SESSION_KEY)).toBe(false);
    auth.resetCloudClient();
    expect(await auth.getStoredUser()).toBeNull();
  });

  it("online, revokes the session everywhere and removes it", async () => {
    double.signIn(A);
    await auth.getStoredUser();
    await auth.signOut();
    expect(double.calls("POST", "/auth/v1/logout")[0].query.get("scope")).toBe("global");
    expect(double.file.has(SESSION_KEY)).toBe(false);
  });

  it("fails when the saved session could not be removed", async () => {
    double.signIn(A);
    await auth.getStoredUser();
    double.offline = true;
    double.fileFailures.add("delete");
    await expect(auth.signOut()).rejects.toThrow(auth.SIGN_OUT_FAILED);
  });
});

describe("where the session lives", () => {
  it("another window never opens auth.json", async () => {
    shell.remove();
    shell = installFakeShell("overlay");
    double = installCloudDouble(shell);
    auth.resetCloudClient();
    double.signIn(A);
    expect(await auth.getStoredUser()).toBeNull();
    expect(shell.plugins.filter((p) => p.plugin === "store")).toEqual([]);
  });

  it("a file that cannot be loaded keeps the session in memory only", async () => {
    double.fileFailures.add("load");
    const url = await startGoogle();
    challenge = url.searchParams.get("code_challenge")!;
    backendExchangesCodes(A);
    expect((await auth.completeSignIn("mlg://auth?code=the-code")).status).toBe("signed-in");
    expect(double.file.size).toBe(0);
    expect((await auth.getStoredUser())?.id).toBe(A.id);
  });

  it("outside the desktop shell nobody is signed in", async () => {
    double.signIn(A);
    shell.remove();
    expect(await auth.getCurrentUser()).toBeNull();
    expect(await auth.getStoredUser()).toBeNull();
  });
});

describe("e-mail codes", () => {
  it.each<[string, string]>([
    ["12 34-567", "123456"],
    ["abc", ""],
    ["0000001", "000000"],
  ])("normalizeCode(%j) = %j", (text, code) => {
    expect(auth.normalizeCode(text)).toBe(code);
  });

  it("a 5-digit code is refused without asking the backend", async () => {
    expect(await auth.verifyEmailCode("a@example.test", "12345")).toEqual({ status: "error", message: "Enter the 6-digit code from the email." });
    expect(double.requests).toEqual([]);
  });

  it.each<[string, boolean]>([
    ["ayla@example.test", true],
    ["  ayla@example.test  ", true],
    ["ayla@example.t", false],
    ["ayla example@test.org", false],
    ["@example.test", false],
    [`${"a".repeat(250)}@x.io`, false],
  ])("looksLikeEmail(%j) = %s", (text, ok) => {
    expect(auth.looksLikeEmail(text)).toBe(ok);
  });

  it("sends the code to the trimmed, lower-cased address", async () => {
    double.on("POST", "/auth/v1/otp", { json: {} });
    await auth.sendEmailCode("  Ayla@Example.TEST ");
    expect((double.calls("POST", "/auth/v1/otp")[0].body as { email: string }).email).toBe("ayla@example.test");
    await expect(auth.sendEmailCode("nope")).rejects.toThrow("That doesn't look like an email address.");
  });
});

describe("displayNameFor", () => {
  const user = (meta: Record<string, unknown>, email = "e@example.test") => ({ ...sessionOf({ id: A.id, email }).user, user_metadata: meta });
  it.each<[string, Record<string, unknown>, string | null]>([
    ["the full name first", { full_name: "Ayla Reyes", name: "ayla" }, "Ayla Reyes"],
    ["a user name trimmed", { user_name: "  ayla_r  " }, "ayla_r"],
    ["blank texts skipped", { full_name: "  ", preferred_username: "ayla" }, "ayla"],
    ["else the e-mail", {}, "e@example.test"],
  ])("%s", (_name, meta, expected) => {
    expect(auth.displayNameFor(user(meta) as never)).toBe(expected);
  });
});
