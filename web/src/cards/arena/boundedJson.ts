// Reads card answers as JSON with a size and time limit, so a huge, endless or stalled answer is refused.
import { readBytesBounded } from "../../site/boundedBody";

export const BODY_TIMEOUT_MS = 10_000;

// The body of `response` parsed as JSON; rejects when it is longer than `maxBytes` (the rest is not
// read), when it is not read completely within `timeoutMs` (a body that stalls or trickles), when it
// cannot be read, or when it is not JSON.
export async function readJsonBounded(response: Response, maxBytes: number, timeoutMs: number = BODY_TIMEOUT_MS): Promise<unknown> {
  const bytes = await readBytesBounded(response, maxBytes, timeoutMs);
  return JSON.parse(new TextDecoder().decode(bytes)) as unknown;
}

// Drops an answer's body unread.
export async function discardBody(response: Response): Promise<void> {
  await response.body?.cancel().catch(() => {});
}
