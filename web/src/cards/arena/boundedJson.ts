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

export const BODY_TIMEOUT_MS = 10_000;

// The body of `response` parsed as JSON; rejects when it is longer than `maxBytes` (the rest is not
// read), when it is not read completely within `timeoutMs` (a body that stalls or trickles), when it
// cannot be read, or when it is not JSON.
export async function readJsonBounded(response: Response, maxBytes: number, timeoutMs: number = BODY_TIMEOUT_MS): Promise<unknown> {
  const declared = Number(response.headers.get("content-length"));
  if (Number.isFinite(declared) && declared > maxBytes) {
    await response.body?.cancel().catch(() => {});
    throw new BodyTooLarge(maxBytes);
  }
  const body = response.body;
  if (!body) return JSON.parse("") as unknown;
  const reader = body.getReader();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expired = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new BodyTimeout(timeoutMs)), timeoutMs);
  });
  const chunks: Uint8Array[] = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await Promise.race([reader.read(), expired]);
      if (done) break;
      total += value.byteLength;
      if (total > maxBytes) throw new BodyTooLarge(maxBytes);
      chunks.push(value);
    }
  } catch (err) {
    void reader.cancel().catch(() => {});
    throw err;
  } finally {
    clearTimeout(timer);
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.byteLength;
  }
  return JSON.parse(new TextDecoder().decode(bytes)) as unknown;
}

// Drops an answer's body unread.
export async function discardBody(response: Response): Promise<void> {
  await response.body?.cancel().catch(() => {});
}
