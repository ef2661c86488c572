// Reading a downloaded feed file: a body that is empty, not JSON (an HTML error page served with 200,
// a file cut short), larger than 16 MiB or nested deeper than any feed file is counts as no answer,
// so the next host is tried. A leading byte-order mark is fine.
import { readBytesBounded } from "../site/boundedBody";

export const MAX_FEED_BYTES = 16 * 1024 * 1024;
// The feed files nest six levels at most; anything far deeper is not one of them.
export const MAX_FEED_DEPTH = 64;

// Whether a parsed JSON value nests objects and lists deeper than `max` (the value itself is level 1).
// The walk keeps its own stack, so no depth can exhaust the call stack, and stops at the first
// container past the limit.
export function nestsDeeperThan(root: unknown, max: number): boolean {
  const stack: unknown[] = [root];
  const depths: number[] = [1];
  while (stack.length > 0) {
    const value = stack.pop();
    const depth = depths.pop()!;
    if (value === null || typeof value !== "object") continue;
    if (depth > max) return true;
    if (Array.isArray(value)) {
      for (let i = 0; i < value.length; i++) {
        const item: unknown = value[i];
        if (item !== null && typeof item === "object") {
          stack.push(item);
          depths.push(depth + 1);
        }
      }
    } else {
      for (const key in value) {
        const item: unknown = (value as Record<string, unknown>)[key];
        if (item !== null && typeof item === "object") {
          stack.push(item);
          depths.push(depth + 1);
        }
      }
    }
  }
  return false;
}

// The JSON value of a feed text, or undefined when it is empty, not JSON or too deeply nested.
export function parseFeedText(body: string): unknown {
  const json = body.charCodeAt(0) === 0xfeff ? body.slice(1) : body;
  if (json.trim() === "") return undefined;
  let value: unknown;
  try {
    value = JSON.parse(json) as unknown;
  } catch {
    return undefined;
  }
  return nestsDeeperThan(value, MAX_FEED_DEPTH) ? undefined : value;
}

// The body of a response as UTF-8 text, or undefined when it exceeds `maxBytes` (the download is
// cancelled as soon as it does) or cannot be read.
export async function readBodyText(response: Response, maxBytes: number = MAX_FEED_BYTES): Promise<string | undefined> {
  try {
    const bytes = await readBytesBounded(response, maxBytes);
    // The decoder drops a leading byte-order mark; invalid sequences become replacement characters.
    return new TextDecoder("utf-8").decode(bytes);
  } catch {
    return undefined;
  }
}

// The JSON value of a successful response, or undefined for a failed status or an unreadable body.
export async function readFeedJson(response: Response, maxBytes: number = MAX_FEED_BYTES): Promise<unknown> {
  if (!response.ok) {
    await response.body?.cancel().catch(() => {});
    return undefined;
  }
  const body = await readBodyText(response, maxBytes);
  return body === undefined ? undefined : parseFeedText(body);
}
