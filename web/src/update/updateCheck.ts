import { inDesktopShell } from "../bridge/native";
import { processRestart, updaterCanInstall, updaterCheck, updaterDownloadAndInstall, type UpdaterInstallState } from "../bridge/plugins";
import { type FetchLike, firstSiteAnswer, withTimeout } from "../site/siteFetch";
import { APP_VERSION, SITE_LIST, SITE_TIMEOUT_MS } from "../site/sites";
import { progressStep, type DownloadTally } from "./progress";
import { isNewerVersion } from "./version";

export interface UpdateInfo {
  version: string;
  notes?: string;
  downloadUrl?: string;
  canAutoInstall: boolean;
  installMode: "signed" | "browser";
}

export interface VersionRecord {
  version: string;
  notes?: string;
  [field: string]: unknown;
}

export type UpdateCheckResult =
  | { status: "update" | "latest"; remote: VersionRecord }
  | { status: "error"; message: string };

export const NOT_REACHED_MESSAGE =
  "Could not reach version.json on the Marrowlight web site or its mirror. Check your network connection and try again.";

// The signed update the updater found last; the install works on it.
let pendingSigned: UpdateInfo | null = null;

export type SignedCheck = { kind: "update"; info: UpdateInfo } | { kind: "none" } | { kind: "unavailable" };

// How long the shell's updater may take to read both update feeds before the site's version file is
// asked instead.
export const SIGNED_CHECK_TIMEOUT_MS = 2 * SITE_TIMEOUT_MS + 4000;

// Asks the shell's updater (which verifies the feed's signature) for an update; a check that gives no
// answer in `timeoutMs` counts as unavailable.
export async function checkSignedUpdate(timeoutMs: number = SIGNED_CHECK_TIMEOUT_MS): Promise<SignedCheck> {
  if (!inDesktopShell()) return { kind: "unavailable" };
  try {
    const offer = await withTimeout(timeoutMs, undefined, (signal) =>
      Promise.race([
        updaterCheck(),
        new Promise<never>((_, reject) => signal.addEventListener("abort", () => reject(signal.reason), { once: true })),
      ]),
    );
    if (!offer) {
      pendingSigned = null;
      return { kind: "none" };
    }
    const info: UpdateInfo = { version: offer.version, canAutoInstall: true, installMode: "signed" };
    if (typeof offer.notes === "string" && offer.notes !== "") info.notes = offer.notes;
    pendingSigned = info;
    return { kind: "update", info };
  } catch {
    pendingSigned = null;
    return { kind: "unavailable" };
  }
}

export type InstallState = UpdaterInstallState;

// What this copy can do with an update, whether or not one is out; null where the shell cannot tell
// (outside it, or an updater that does not answer).
export async function readInstallState(): Promise<InstallState | null> {
  if (!inDesktopShell()) return null;
  try {
    return await updaterCanInstall();
  } catch {
    return null;
  }
}

// A version file body as a record, or undefined when it is not an object with a non-empty text version.
export function readVersionRecord(body: unknown): VersionRecord | undefined {
  if (!body || typeof body !== "object" || Array.isArray(body)) return undefined;
  const record = body as Record<string, unknown>;
  if (typeof record.version !== "string" || record.version.trim() === "") return undefined;
  const out: VersionRecord = { ...(record as VersionRecord) };
  if (typeof record.notes !== "string") delete out.notes;
  return out;
}

export interface FallbackOptions {
  sites?: readonly string[];
  fetch?: FetchLike;
  timeoutMs?: number;
  now?: () => number;
}

// Reads the site's version file, primary first, each request ended after `timeoutMs` without an
// answer, and compares it with this version. Never throws: every failure is a result with a message.
export async function checkVersionFallback(options: FallbackOptions = {}): Promise<UpdateCheckResult> {
  const sites = options.sites ?? SITE_LIST;
  const doFetch: FetchLike = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
  const timeoutMs = options.timeoutMs ?? SITE_TIMEOUT_MS;
  const now = options.now ?? Date.now;
  try {
    const seen = new Set<string>();
    const unique = sites.map((s) => s.replace(/\/+$/, "")).filter((s) => !seen.has(s) && seen.add(s));
    const remote = await firstSiteAnswer(unique, (site) =>
      withTimeout(timeoutMs, undefined, async (signal) => {
        const response = await doFetch(`${site}/version.json?t=${now()}`, {
          cache: "no-store",
          headers: { Accept: "application/json" },
          signal,
        });
        if (!response.ok) return undefined;
        return readVersionRecord(await response.json());
      }),
    );
    if (!remote) return { status: "error", message: NOT_REACHED_MESSAGE };
    return { status: isNewerVersion(remote.version, APP_VERSION) ? "update" : "latest", remote };
  } catch (err) {
    const message = err instanceof Error ? err.message : "";
    return {
      status: "error",
      message: message ? `Update check failed: ${message}` : "Update check failed (network or CORS).",
    };
  }
}

// Downloads and installs the pending signed update, then restarts the program. `onProgress` gets
// 0..99 (or -1 without a known size) while downloading and 100 at the finish.
export async function installSignedUpdate(onProgress: (progress: number) => void): Promise<void> {
  if (!pendingSigned) throw new Error("No update pending — run check first.");
  const tally: DownloadTally = { total: 0, received: 0 };
  await updaterDownloadAndInstall((event) => onProgress(progressStep(tally, event)));
  pendingSigned = null;
  await processRestart();
}

// The pending signed update, if the last check found one.
export function pendingSignedUpdate(): UpdateInfo | null {
  return pendingSigned;
}
