// Reading a downloaded feed file: a body that is empty, not JSON (an HTML error page served with 200,
// a file cut short), larger than 16 MiB or nested deeper than any feed file is counts as no answer,
// so the next host is tried. A leading byte-order mark is fine.

export const MAX_FEED_BYTES = 16 * 1024 * 1024;
// The feed files nest six levels at most; anything far deeper is not one of them.
export const MAX_FEED_DEPTH = 64;

// Whether JSON text nests objects and lists deeper than `max` (brackets inside strings do not count).
export function nestsDeeperThan(json: string, max: number): boolean {
  let depth = 0;
  let inString = false;
  for (let i = 0; i < json.length; i++) {
    const c = json.charCodeAt(i);
    if (inString) {
      if (c === 0x5c) i++; // a backslash escapes the next character
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) {
      inString = true;
    } else if (c === 0x7b || c === 0x5b) {
      if (++depth > max) return true;
    } else if (c === 0x7d || c === 0x5d) {
      depth--;
    }
  }
  return false;
}

// The JSON value of a feed text, or undefined when it is empty, not JSON or too deeply nested.
export function parseFeedText(body: string): unknown {
  const json = body.charCodeAt(0) === 0xfeff ? body.slice(1) : body;
  if (json.trim() === "" || nestsDeeperThan(json, MAX_FEED_DEPTH)) return undefined;
  try {
    return JSON.parse(json) as unknown;
  } catch {
    return undefined;
  }
}

// The body of a response as UTF-8 text, or undefined when it exceeds `maxBytes` (the download is
// cancelled as soon as it does) or cannot be read.
export async function readBodyText(response: Response, maxBytes: number = MAX_FEED_BYTES): Promise<string | undefined> {
  const declared = Number(response.headers.get("content-length"));
  if (Number.isFinite(declared) && declared > maxBytes) {
    await response.body?.cancel().catch(() => {});
    return undefined;
  }
  try {
    if (!response.body) return "";
    const reader = response.body.getReader();
    const chunks: Uint8Array[] = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.byteLength;
      if (size > maxBytes) {
        await reader.cancel().catch(() => {});
        return undefined;
      }
      chunks.push(value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.byteLength;
    }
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
