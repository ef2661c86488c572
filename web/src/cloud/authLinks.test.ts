import { describe, expect, it } from "vitest";
import { isAuthDeepLink, parseAuthDeepLink } from "./authLinks";

describe("isAuthDeepLink", () => {
  it.each<[string, boolean]>([
    ["mlg://auth?code=abc", true],
    ["MLG://AUTH?code=abc", true],
    ["  mlg://auth#code=abc  ", true],
    ["mlg://auth", true],
    ["mlg://auth/callback?code=x", true],
    ["mlg://authx?code=abc", false],
    ["mlg://authorize?code=abc", false],
    ["mlg://open?code=abc", false],
    ["https://marrowlight.app/auth?code=abc", false],
    ["mlg:/auth?code=abc", false],
    ["", false],
    [`mlg://auth?code=${"a".repeat(64 * 1024)}`, false],
  ])("%j → %s", (url, expected) => {
    expect(isAuthDeepLink(url)).toBe(expected);
  });
});

describe("parseAuthDeepLink", () => {
  it.each<[string, string, Record<string, string>]>([
    ["query and fragment", "mlg://auth?code=q&state=1#code=f", { code: "f", state: "1" }],
    ["escapes decoded", "mlg://auth?error=access_denied&error_description=Denied%20by%20user", { error: "access_denied", error_description: "Denied by user" }],
    ["a bad escape kept as text", "mlg://auth?error=x&error_description=100%zz", { error: "x", error_description: "100%zz" }],
    ["an empty value", "mlg://auth?code=", { code: "" }],
    ["a name twice with one value", "mlg://auth?code=a&code=a", { code: "a" }],
    ["a name twice with two values", "mlg://auth?code=a&code=b", {}],
    ["twice in the fragment drops the query's too", "mlg://auth?code=a#code=b&code=c", {}],
    ["no query", "mlg://auth", {}],
  ])("%s", (_name, url, expected) => {
    expect(Object.fromEntries(parseAuthDeepLink(url))).toEqual(expected);
  });
});
