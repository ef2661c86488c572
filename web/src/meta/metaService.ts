// Downloads of the meta feed: today's bundle from the product web site or its mirror (with the last
// valid copy kept for offline use), the dated copy of an earlier day, and the meta-share history.
// Every host failure is silent and the next host is tried.
import { readJson, writeText } from "../prefs/storage";
import { primaryFirst, resolveFeedHosts, type FeedHostOptions, type FeedHosts } from "../site/feedHosts";
import { firstSiteAnswer, withTimeout } from "../site/siteFetch";
import { readValidMetaBundle } from "./bundleReader";
import type { MetaBundle, MetaHistory } from "./bundleTypes";
import { isCalendarDate } from "./calendar";
import { parseFeedText, readBodyText } from "./feedBody";
import { readMetaHistory } from "./historyReader";
import { isEarlierDate } from "./metaDiff";
import { META_LAST_GOOD_KEY } from "./metaKeys";
import { normalizeMetaBundle } from "./metaModel";

export const META_UNAVAILABLE_MESSAGE =
  "Could not download the meta feed and no previously downloaded copy exists on this machine. Check your connection — the app retries automatically once you’re back online. It never shows placeholder deck data.";

export type MetaFeedOptions = FeedHostOptions;

// Where the feed is read from; tests point it at local servers.
export const metaFeedSettings: MetaFeedOptions = {};

const resolve = (options: MetaFeedOptions | undefined): FeedHosts => resolveFeedHosts({ ...metaFeedSettings, ...options });

export interface MetaCandidate {
  // The file as downloaded (what is kept as the last good copy).
  text: string;
  // The cleaned bundle, not yet normalised.
  bundle: MetaBundle;
}

// One host's bundle: a success status, a readable JSON body and a valid bundle, or undefined. The
// request and the body together get the time-out (8 s), so a host that stalls mid-file fails too.
export async function fetchMetaCandidate(url: string, options?: MetaFeedOptions): Promise<MetaCandidate | undefined> {
  const o = resolve(options);
  try {
    return await withTimeout(o.timeoutMs, undefined, async (signal) => {
      const response = await o.siteFetch(url, { cache: "no-cache", signal });
      if (!response.ok) {
        await response.body?.cancel().catch(() => {});
        return undefined;
      }
      const text = await readBodyText(response);
      if (text === undefined) return undefined;
      const bundle = readValidMetaBundle(parseFeedText(text));
      return bundle ? { text, bundle } : undefined;
    });
  } catch {
    return undefined;
  }
}

// The stored last good bundle (cleaned, not normalised), or undefined when there is none or it fails
// the validity test.
export function readStoredMetaBundle(): MetaBundle | undefined {
  return readValidMetaBundle(readJson(META_LAST_GOOD_KEY));
}

// Keeps a downloaded bundle as the last good copy, unless the stored copy is of a later meta day (a
// lagging host never replaces a newer copy). A write that fails (storage full) loses nothing else.
export function storeLastGood(candidate: MetaCandidate): boolean {
  const stored = readStoredMetaBundle();
  if (stored && isEarlierDate(candidate.bundle.date, stored.date)) return false;
  return writeText(META_LAST_GOOD_KEY, candidate.text);
}

export type MetaSource = "network" | "cache";
export type MetaFetchResult = { ok: true; bundle: MetaBundle; from: MetaSource } | { ok: false; message: string };

// Today's bundle, normalised: the primary host, then every other host in order; else the last good
// copy; else a failure with the message the pages show. The built-in copy is never consulted.
export async function fetchMetaBundle(options?: MetaFeedOptions): Promise<MetaFetchResult> {
  const o = resolve(options);
  const candidate = await firstSiteAnswer(primaryFirst(o), (site) => fetchMetaCandidate(`${site}/meta/latest.json`, o));
  if (candidate) {
    storeLastGood(candidate);
    return { ok: true, bundle: normalizeMetaBundle(candidate.bundle), from: "network" };
  }
  const stored = readStoredMetaBundle();
  if (stored) return { ok: true, bundle: normalizeMetaBundle(stored), from: "cache" };
  return { ok: false, message: META_UNAVAILABLE_MESSAGE };
}

// The bundle published on a given day (a date followed by a time counts by its first ten
// characters), normalised; undefined for no date or when no host has it. Nothing is stored.
export async function fetchMetaForDate(date: unknown, options?: MetaFeedOptions): Promise<MetaBundle | undefined> {
  const day = typeof date === "string" ? date.slice(0, 10) : "";
  if (!isCalendarDate(day)) return undefined;
  const o = resolve(options);
  const candidate = await firstSiteAnswer(o.sites, (site) => fetchMetaCandidate(`${site}/meta/${day}.json?t=${o.now()}`, o));
  return candidate ? normalizeMetaBundle(candidate.bundle) : undefined;
}

// The meta-share history from the primary host, then the others; undefined when none has a readable one.
export async function fetchMetaHistory(options?: MetaFeedOptions): Promise<MetaHistory | undefined> {
  const o = resolve(options);
  return firstSiteAnswer(primaryFirst(o), (site) =>
    withTimeout(o.timeoutMs, undefined, async (signal) => {
      const response = await o.pageFetch(`${site}/meta/history.json?t=${o.now()}`, {
        cache: "no-store",
        headers: { Accept: "application/json" },
        signal,
      });
      if (!response.ok) {
        await response.body?.cancel().catch(() => {});
        return undefined;
      }
      const text = await readBodyText(response);
      return text === undefined ? undefined : readMetaHistory(parseFeedText(text));
    }),
  );
}
