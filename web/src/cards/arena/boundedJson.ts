// Reads answer bodies with a size limit, so a huge or endless answer is refused instead of filling memory.

export class BodyTooLarge extends Error {
  constructor(limit: number) {
    super(`answer larger than ${limit} bytes`);
    this.name = "BodyTooLarge";
  }
}

// The body of `response` parsed as JSON; rejects when it is longer than `maxBytes` (the rest is not
// read), when it cannot be read, or when it is not JSON.
export async function readJsonBounded(response: Response, maxBytes: number): Promise<unknown> {
  const declared = Number(response.headers.get("content-length"));
  if (Number.isFinite(declared) && declared > maxBytes) {
    await response.body?.cancel().catch(() => {});
    throw new BodyTooLarge(maxBytes);
  }
  const body = response.body;
  if (!body) return JSON.parse("") as unknown;
  const reader = body.getReader();
  const chunks: Uint8Array[] = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.byteLength;
    if (total > maxBytes) {
      await reader.cancel().catch(() => {});
      throw new BodyTooLarge(maxBytes);
    }
    chunks.push(value);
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
