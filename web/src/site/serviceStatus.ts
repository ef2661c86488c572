import { type FetchLike, firstSiteAnswer, withTimeout } from "./siteFetch";
import { SITE_LIST } from "./sites";

export type ServiceState = "operational" | "degraded" | "down";

export interface ServiceStatus {
  state: ServiceState;
  headline: string;
  detail: string;
  updated: number | null;
}

export const STATUS_TIMEOUT_MS = 6000;
export const STATUS_FIRST_POLL_MS = 30_000;
export const STATUS_POLL_MS = 3_600_000;

// Cuts a text to at most `max` characters without splitting a character (code point).
export function cutText(text: string, max: number): string {
  const chars = Array.from(text);
  return chars.length <= max ? text : chars.slice(0, max).join("");
}

// A status file body as a status record; undefined when it is not an object.
export function readServiceStatus(body: unknown): ServiceStatus | undefined {
  if (!body || typeof body !== "object" || Array.isArray(body)) return undefined;
  const r = body as Record<string, unknown>;
  const state: ServiceState = r.state === "degraded" || r.state === "down" ? r.state : "operational";
  const updated = typeof r.updated === "string" ? Date.parse(r.updated) : Number.NaN;
  return {
    state,
    headline: typeof r.headline === "string" ? cutText(r.headline, 200) : "",
    detail: typeof r.detail === "string" ? cutText(r.detail, 400) : "",
    updated: Number.isFinite(updated) ? updated : null,
  };
}

export interface StatusFetchOptions {
  sites?: readonly string[];
  fetch?: FetchLike;
  timeoutMs?: number;
}

// The service status from the first site that gives a readable one, in order; null when none does.
// Each site's request ends after 6 s without an answer.
export async function fetchServiceStatus(options: StatusFetchOptions = {}): Promise<ServiceStatus | null> {
  const doFetch: FetchLike = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
  const timeoutMs = options.timeoutMs ?? STATUS_TIMEOUT_MS;
  const status = await firstSiteAnswer(options.sites ?? SITE_LIST, (site) =>
    withTimeout(timeoutMs, undefined, async (signal) => {
      const response = await doFetch(`${site}/status.json`, { cache: "no-cache", signal });
      if (!response.ok) return undefined;
      return readServiceStatus(await response.json());
    }),
  );
  return status ?? null;
}
