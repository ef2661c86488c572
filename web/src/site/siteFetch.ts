import { inDesktopShell } from "../bridge/native";
import { pluginFetch } from "../bridge/plugins";
import { SITE_TIMEOUT_MS, USER_AGENT } from "./sites";

export type FetchLike = (input: string, init?: RequestInit) => Promise<Response>;

// The page's own fetch, read when called so a page (or a test) that replaces it is honoured.
const pageFetch: FetchLike = (input, init) => globalThis.fetch(input, init);

// A request with the program's User-Agent (replacing any the caller set). Inside the desktop shell it
// goes through the shell's HTTP client, whose answer, whatever its status, is the answer; any failure
// of that road (no plugin, address refused, network error) is swallowed and the same request is sent
// with the page's own fetch, whose failures reach the caller. An aborted signal ends both roads.
export async function siteFetch(url: string, init: RequestInit = {}): Promise<Response> {
  const headers = new Headers(init.headers);
  headers.set("User-Agent", USER_AGENT);
  const request: RequestInit = { ...init, headers };
  if (inDesktopShell()) {
    try {
      return await pluginFetch(url, request);
    } catch (err) {
      if (init.signal?.aborted) throw err;
    }
  }
  return pageFetch(url, request);
}

// `siteFetch` aborted when it has not completed after `timeoutMs`. A caller's own signal still aborts it.
export async function siteFetchTimed(
  url: string,
  init: RequestInit = {},
  timeoutMs: number = SITE_TIMEOUT_MS,
): Promise<Response> {
  return withTimeout(timeoutMs, init.signal ?? undefined, (signal) => siteFetch(url, { ...init, signal }));
}

// Runs `work` with a signal that aborts after `timeoutMs` (or when `outer` aborts); the timer is cleared
// when the work settles either way.
export async function withTimeout<T>(
  timeoutMs: number,
  outer: AbortSignal | undefined,
  work: (signal: AbortSignal) => Promise<T>,
): Promise<T> {
  const controller = new AbortController();
  const timer = setTimeout(
    () => controller.abort(new DOMException(`no answer within ${timeoutMs} ms`, "TimeoutError")),
    timeoutMs,
  );
  const forward = () => controller.abort(outer?.reason);
  if (outer?.aborted) forward();
  else outer?.addEventListener("abort", forward, { once: true });
  try {
    return await work(controller.signal);
  } finally {
    clearTimeout(timer);
    outer?.removeEventListener("abort", forward);
  }
}

// Tries each site in order and answers the first answer that `attempt` gives (undefined means "no
// answer, try the next"); a throwing attempt counts as no answer. Undefined when no site answered.
export async function firstSiteAnswer<T>(
  sites: readonly string[],
  attempt: (site: string) => Promise<T | undefined>,
): Promise<T | undefined> {
  for (const site of sites) {
    try {
      const answer = await attempt(site.replace(/\/+$/, ""));
      if (answer !== undefined) return answer;
    } catch {
      // The next site may answer.
    }
  }
  return undefined;
}
