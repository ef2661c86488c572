// Where a feed is read from: the hosts in the order they are tried, the one asked first, how requests
// are sent, the time-out and the clock. Each feed has its settings object (tests point it at local
// servers) and resolves it, with a call's own options over it, here.
import { siteFetch, type FetchLike } from "./siteFetch";
import { SITE_LIST, SITE_PRIMARY, SITE_TIMEOUT_MS } from "./sites";

export interface FeedHostOptions {
  // The hosts in the order they are tried (default: the product web site, then its mirror).
  sites?: readonly string[];
  // The host asked first (default: the first of `sites`, else the product web site).
  primary?: string;
  // How feed requests are sent (default: `siteFetch`, with the program's User-Agent).
  siteFetch?: FetchLike;
  // The page's own fetch (default: the global fetch).
  pageFetch?: FetchLike;
  timeoutMs?: number;
  now?: () => number;
}

export interface FeedHosts {
  sites: string[];
  primary: string;
  siteFetch: FetchLike;
  pageFetch: FetchLike;
  timeoutMs: number;
  now: () => number;
}

const trimSlash = (site: string) => site.replace(/\/+$/, "");

export function resolveFeedHosts(options: FeedHostOptions): FeedHosts {
  const sites = (options.sites ?? SITE_LIST).map(trimSlash);
  return {
    sites,
    primary: trimSlash(options.primary ?? sites[0] ?? SITE_PRIMARY),
    siteFetch: options.siteFetch ?? siteFetch,
    pageFetch: options.pageFetch ?? ((input, init) => globalThis.fetch(input, init)),
    timeoutMs: options.timeoutMs ?? SITE_TIMEOUT_MS,
    now: options.now ?? Date.now,
  };
}

// The primary host, then every other host in order.
export const primaryFirst = (hosts: Pick<FeedHosts, "primary" | "sites">): string[] => [hosts.primary, ...hosts.sites.filter((s) => s !== hosts.primary)];
