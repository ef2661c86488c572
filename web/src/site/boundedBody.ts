// Reads answer bodies with a size limit, so a huge or endless answer is refused instead of filling memory.

export class BodyTooLarge extends Error {
  constructor(limit: number) {
    super(`answer larger than ${limit} bytes`);
    this.name = "BodyTooLarge";
  }
}

export class BodyTimeout extends Error {
  constructor(ms: number) {
    super(`answer body not read within ${ms} ms`);
    this.name = "BodyTimeout";
  }
}

// The bytes of `response`'s body (none for an answer without one); rejects with `BodyTooLarge` as soon
// as it is longer than `maxBytes` (by its declared length or by what arrived; the rest is not read),
// with `BodyTimeout` when a `timeoutMs` is given and the body is not read completely within it (one
// that stalls or trickles), and with the reader's error when it cannot be read.
export async function readBytesBounded(response: Response, maxBytes: number, timeoutMs?: number): Promise<Uint8Array> {
  const declared = Number(response.headers.get("content-length"));
  if (Number.isFinite(declared) && declared > maxBytes) {
    await response.body?.cancel().catch(() => {});
    throw new BodyTooLarge(maxBytes);
  }
  const body = response.body;
  if (!body) return new Uint8Array(0);
  const reader = body.getReader();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expired =
    timeoutMs === undefined
      ? undefined
      : new Promise<never>((_, reject) => {
          timer = setTimeout(() => reject(new BodyTimeout(timeoutMs)), timeoutMs);
        });
  const chunks: Uint8Array[] = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = expired ? await Promise.race([reader.read(), expired]) : await reader.read();
      if (done) break;
      total += value.byteLength;
      if (total > maxBytes) throw new BodyTooLarge(maxBytes);
      chunks.push(value);
    }
  } catch (err) {
    void reader.cancel().catch(() => {});
    throw err;
  } finally {
    if (timer !== undefined) clearTimeout(timer);
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.byteLength;
  }
  return bytes;
}
