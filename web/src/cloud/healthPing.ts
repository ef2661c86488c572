// The opt-in daily health report: an anonymous status check (keyed by the installation id, no
// account) that lets the makers see when a game update breaks match tracking. At most one report a
// local calendar day; a failed one is tried again at the next trigger.
import { installIdClear, installIdEnsure } from "../bridge/installId";
import { inDesktopShell } from "../bridge/native";
import { DAY_MS, localDateOf } from "../meta/calendar";
import { detectOs, type OsName } from "../shared/os";
import { APP_VERSION } from "../site/sites";
import type { TrackedMatch, TrackerStatus } from "../tracker/types";
import { cloudConfigured, functionsAddress, PUBLISHABLE_KEY } from "./config";

export const PARSER_VERSION = "1";
export const LAST_SENT_KEY = "kst.health.lastSentDay";

export interface HealthPing {
  installId: string;
  appVersion: string;
  parserVersion: string;
  os: OsName;
  logFound: boolean;
  detailedLogs: boolean | null;
  parseErrors: number;
  matchesLast24h: number;
}

export type PingOutcome = "skipped" | "sent" | "failed";

export function dayKey(date: Date = new Date()): string {
  return localDateOf(date.getTime());
}

export function shouldSendToday(date: Date = new Date()): boolean {
  try {
    return window.localStorage.getItem(LAST_SENT_KEY) !== dayKey(date);
  } catch {
    return false;
  }
}

// The matches that ended within the 24 hours up to `now`, both ends included.
export function countMatchesLast24h(matches: readonly TrackedMatch[], now: number): number {
  let n = 0;
  for (const m of matches) if (m.endedAt >= now - DAY_MS && m.endedAt <= now) n += 1;
  return n;
}

export function buildPing(installId: string, status: TrackerStatus | null, matches: readonly TrackedMatch[], now: number): HealthPing {
  return {
    installId,
    appVersion: APP_VERSION,
    parserVersion: PARSER_VERSION,
    os: detectOs(),
    logFound: status?.logFound === true,
    detailedLogs: typeof status?.detailedLogs === "boolean" ? status.detailedLogs : null,
    parseErrors: typeof status?.parseErrors === "number" ? status.parseErrors : 0,
    matchesLast24h: countMatchesLast24h(matches, now),
  };
}

export interface PingInput {
  enabled: boolean;
  status: TrackerStatus | null;
  // The matches recorded on this machine: restored ones would hide a tracker that records nothing.
  matches: readonly TrackedMatch[];
}

// The report on its way, if any. The start's own step and the switch can both ask for one while
// the first is still in flight (the day is stored only once it arrived); they share that one.
let inFlight: Promise<PingOutcome> | null = null;

export function maybeSendHealthPing(input: PingInput): Promise<PingOutcome> {
  inFlight ??= sendIfDue(input).finally(() => {
    inFlight = null;
  });
  return inFlight;
}

async function sendIfDue({ enabled, status, matches }: PingInput): Promise<PingOutcome> {
  if (!enabled || !cloudConfigured() || !inDesktopShell() || !shouldSendToday()) return "skipped";
  const installId = await installIdEnsure();
  if (!installId) return "skipped";
  const now = new Date();
  try {
    const answer = await fetch(functionsAddress("health-ping"), {
      method: "POST",
      headers: { "content-type": "application/json", authorization: `Bearer ${PUBLISHABLE_KEY}` },
      body: JSON.stringify(buildPing(installId, status, matches, now.getTime())),
    });
    if (answer.status < 200 || answer.status > 299) return "failed";
    try {
      window.localStorage.setItem(LAST_SENT_KEY, dayKey(now));
    } catch {
      // Sent all the same; the next start may send once more.
    }
    return "sent";
  } catch {
    return "failed";
  }
}

export async function forgetInstall(): Promise<void> {
  try {
    window.localStorage.removeItem(LAST_SENT_KEY);
  } catch {
    // Nothing stored, then.
  }
  if (inDesktopShell()) await installIdClear();
}
