import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { sha256Hex } from "./sha256";

describe("sha256Hex", () => {
  it.each([
    ["", "empty"],
    ["abc", "short"],
    ["a".repeat(55), "the longest text of one block"],
    ["a".repeat(56), "the shortest of two"],
    ["a".repeat(64), "one whole block"],
    ["a".repeat(1000), "many blocks"],
    ["11111111-1111-4111-8111-111111111111:gen-4711", "a backup id's text"],
    ["é€😀 — ünïcödé", "more than one byte a character"],
  ])("%#: %s", (text) => {
    expect(sha256Hex(text)).toBe(createHash("sha256").update(text, "utf8").digest("hex"));
  });
});
