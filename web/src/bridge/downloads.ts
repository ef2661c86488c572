// What became of a file the page handed to the desktop as a download: the desktop backend saves its
// own pages' downloads into the exports' folder and answers with the event "mlg://download".
import { listenNative } from "./events";

export interface DownloadOutcome {
  ok: boolean;
  // Where the file went (a new name when one was taken), or why it could not be written.
  file?: string;
  error?: string;
}

export const DOWNLOAD_OUTCOME_TIMEOUT_MS = 30_000;

function outcomeOf(payload: unknown, name: string): DownloadOutcome | null {
  if (!payload || typeof payload !== "object") return null;
  const p = payload as Record<string, unknown>;
  if (p.name !== name || typeof p.ok !== "boolean") return null;
  return {
    ok: p.ok,
    file: typeof p.file === "string" ? p.file : undefined,
    error: typeof p.error === "string" && p.error !== "" ? p.error : undefined,
  };
}

// The outcome of the next download of `name`; listen before starting it. No answer within the time-out
// counts as a failure without a message.
export function downloadOutcome(name: string, timeoutMs = DOWNLOAD_OUTCOME_TIMEOUT_MS): Promise<DownloadOutcome> {
  return new Promise((resolve) => {
    let done = false;
    const finish = (outcome: DownloadOutcome) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      off();
      resolve(outcome);
    };
    const off = listenNative("mlg://download", (payload) => {
      const outcome = outcomeOf(payload, name);
      if (outcome) finish(outcome);
    });
    const timer = setTimeout(() => finish({ ok: false }), timeoutMs);
  });
}
