import { describe, expect, it } from "vitest";
import { MAX_FEED_DEPTH, nestsDeeperThan, parseFeedText, readBodyText, readFeedJson } from "./feedBody";

describe("feed text", () => {
  it.each<[string, string, unknown]>([
    ["a JSON object", '{"a":1}', { a: 1 }],
    ["a byte-order mark before it", '\ufeff{"a":1}', { a: 1 }],
    ["an empty body", "", undefined],
    ["blanks only", "  \n ", undefined],
    ["an HTML page", "<!doctype html><html></html>", undefined],
    ["a file cut short", '{"formats":[{"id":"st', undefined],
    ["nesting past the limit", `${"[".repeat(MAX_FEED_DEPTH + 1)}${"]".repeat(MAX_FEED_DEPTH + 1)}`, undefined],
    ["nesting at the limit", `${"[".repeat(MAX_FEED_DEPTH)}${"]".repeat(MAX_FEED_DEPTH)}`, expect.any(Array)],
    ["brackets inside strings", `{"a":"${"[".repeat(200)}\\"{{"}`, { a: `${"[".repeat(200)}"{{` }],
  ])("%s", (_, body, expected) => {
    expect(parseFeedText(body)).toEqual(expected);
  });

  it("counts depth across objects and lists alike", () => {
    expect(nestsDeeperThan(JSON.parse('{"a":[{"b":[1]}]}'), 4)).toBe(false);
    expect(nestsDeeperThan(JSON.parse('{"a":[{"b":[1]}]}'), 3)).toBe(true);
    expect(nestsDeeperThan("text", 0)).toBe(false);
  });
});

describe("response bodies", () => {
  it("refuses a body over the size limit, declared or streamed", async () => {
    const big = "x".repeat(2000);
    expect(await readBodyText(new Response(big), 1000)).toBeUndefined();
    const stream = new ReadableStream<Uint8Array>({
      pull(controller) {
        controller.enqueue(new Uint8Array(600));
      },
    });
    expect(await readBodyText(new Response(stream), 1000)).toBeUndefined();
    expect(await readBodyText(new Response("fine"), 1000)).toBe("fine");
  });

  it("reads no JSON from a failed status, whatever its body", async () => {
    expect(await readFeedJson(new Response('{"a":1}', { status: 503 }))).toBeUndefined();
    expect(await readFeedJson(new Response('\ufeff{"a":1}', { status: 200 }))).toEqual({ a: 1 });
  });
});
