// What became of a file the page handed to the desktop as a download: the desktop backend saves its
// own pages' downloads into the exports' folder and answers each with the event "mlg://download".
import { listenNative, type Unlisten } from "./events";

export interface DownloadOutcome {
  ok: boolean;
  // Where the file went (a new name when one was taken), or why it could not be written.
  file?: string;
  error?: string;
}

export const DOWNLOAD_OUTCOME_TIMEOUT_MS = 30_000;

interface Waiter {
  name: string;
  resolve(outcome: DownloadOutcome): void;
}

// The downloads waiting for their answer, oldest first, and the one listener they share.
const waiting: Waiter[] = [];
let off: Unlisten | null = null;

function settle(waiter: Waiter, outcome: DownloadOutcome): void {
  const at = waiting.indexOf(waiter);
  if (at < 0) return;
  waiting.splice(at, 1);
  if (waiting.length === 0 && off) {
    off();
    off = null;
  }
  waiter.resolve(outcome);
}

function onOutcome(payload: unknown): void {
  if (!payload || typeof payload !== "object") return;
  const p = payload as Record<string, unknown>;
  if (typeof p.ok !== "boolean") return;
  // The answer names the file as the desktop saved it; a name the web view had to change (a path cut
  // off) is still the oldest download's.
  const waiter = waiting.find((w) => w.name === p.name) ?? waiting[0];
  if (!waiter) return;
  settle(waiter, {
    ok: p.ok,
    file: typeof p.file === "string" ? p.file : undefined,
    error: typeof p.error === "string" && p.error !== "" ? p.error : undefined,
  });
}

// The outcome of the next download of `name`; ask before starting it. No answer within the time-out
// counts as a failure without a message.
export function downloadOutcome(name: string, timeoutMs = DOWNLOAD_OUTCOME_TIMEOUT_MS): Promise<DownloadOutcome> {
  return new Promise((resolve) => {
    const waiter: Waiter = { name, resolve };
    waiting.push(waiter);
    if (!off) off = listenNative("mlg://download", onOutcome);
    const timer = setTimeout(() => settle(waiter, { ok: false }), timeoutMs);
    waiter.resolve = (outcome) => {
      clearTimeout(timer);
      resolve(outcome);
    };
  });
}
