// Downloads of the sets feed: the sets bundle from the product web site or its mirror (with a compact
// last good copy for offline use), and one set's full gallery from the same hosts and finally from
// the copy built into the program. Every failure of a host is silent and the next one is tried.
import { parseFeedText, readBodyText } from "../meta/feedBody";
import { isEarlierDate } from "../meta/metaDiff";
import { readSetGallery, readSetsBundle, type CardRecord, type SetsBundle } from "../meta/setsReader";
import { readJson, writeJson } from "../prefs/storage";
import { firstSiteAnswer, siteFetch, withTimeout, type FetchLike } from "../site/siteFetch";
import { SITE_LIST, SITE_PRIMARY, SITE_TIMEOUT_MS } from "../site/sites";
import { compactSetsBundle } from "./newsModel";
import { SETS_LAST_GOOD_KEY } from "./setsMemory";

export const SETS_UNAVAILABLE_MESSAGE =
  "Could not download the set radar and no cached copy exists. Check your connection — the app retries when you’re back online.";

export interface SetsFeedOptions {
  // The hosts in the order they are tried (default: the product web site, then its mirror).
  sites?: readonly string[];
  // The host asked first for the bundle (default: the first of `sites`).
  primary?: string;
  // How feed requests are sent (default: `siteFetch`, with the program's User-Agent).
  siteFetch?: FetchLike;
  // How the program's own built-in files are read (default: the page's own fetch).
  pageFetch?: FetchLike;
  // Where the built-in files are served (default: the page's own root, "/meta/sets/…").
  builtInOrigin?: string;
  timeoutMs?: number;
  now?: () => number;
}

// Where the feed is read from, and the clock the sets slice reads; tests point both elsewhere.
export const setsFeedSettings: SetsFeedOptions = {};

interface Resolved {
  sites: string[];
  primary: string;
  siteFetch: FetchLike;
  pageFetch: FetchLike;
  builtInOrigin: string;
  timeoutMs: number;
}

const trimSlash = (site: string) => site.replace(/\/+$/, "");

function resolve(options: SetsFeedOptions | undefined): Resolved {
  const o = { ...setsFeedSettings, ...options };
  const sites = (o.sites ?? SITE_LIST).map(trimSlash);
  return {
    sites,
    primary: trimSlash(o.primary ?? sites[0] ?? SITE_PRIMARY),
    siteFetch: o.siteFetch ?? siteFetch,
    pageFetch: o.pageFetch ?? ((input, init) => globalThis.fetch(input, init)),
    builtInOrigin: trimSlash(o.builtInOrigin ?? ""),
    timeoutMs: o.timeoutMs ?? SITE_TIMEOUT_MS,
  };
}

// The feed's clock: `setsFeedSettings.now`, else the real one.
export function setsNow(): number {
  return (setsFeedSettings.now ?? Date.now)();
}

// One JSON file: a success status and a readable JSON body within the time-out (request and body
// together, so a host that stalls mid-file fails too), else undefined.
async function fetchJson(fetcher: FetchLike, url: string, cache: RequestCache, timeoutMs: number): Promise<unknown> {
  try {
    return await withTimeout(timeoutMs, undefined, async (signal) => {
      const response = await fetcher(url, { cache, signal });
      if (!response.ok) {
        await response.body?.cancel().catch(() => {});
        return undefined;
      }
      const body = await readBodyText(response);
      return body === undefined ? undefined : parseFeedText(body);
    });
  } catch {
    return undefined;
  }
}

// The stored last good bundle, or undefined when there is none or it fails the validity test.
export function readStoredSetsBundle(): SetsBundle | undefined {
  return readSetsBundle(readJson(SETS_LAST_GOOD_KEY));
}

export type SetsSource = "network" | "cache";
export type SetsFetchResult = { ok: true; bundle: SetsBundle; from: SetsSource } | { ok: false; message: string };

// The sets bundle: the primary host, then every other host in order; else the stored copy; else a
// failure with the message the pages show. A download dated before the stored copy (a mirror that
// lags behind) counts as that copy: nothing is stored and the stored copy is answered.
export async function fetchSetsBundle(options?: SetsFeedOptions): Promise<SetsFetchResult> {
  const o = resolve(options);
  const hosts = [o.primary, ...o.sites.filter((s) => s !== o.primary)];
  const downloaded = await firstSiteAnswer(hosts, async (site) =>
    readSetsBundle(await fetchJson(o.siteFetch, `${site}/meta/sets.json`, "no-cache", o.timeoutMs)),
  );
  const stored = readStoredSetsBundle();
  if (downloaded) {
    if (stored && isEarlierDate(downloaded.date, stored.date)) return { ok: true, bundle: stored, from: "cache" };
    // A storage that refuses the copy (full) keeps the previous one.
    writeJson(SETS_LAST_GOOD_KEY, compactSetsBundle(downloaded));
    return { ok: true, bundle: downloaded, from: "network" };
  }
  if (stored) return { ok: true, bundle: stored, from: "cache" };
  return { ok: false, message: SETS_UNAVAILABLE_MESSAGE };
}

export interface SetGalleryCards {
  cards: CardRecord[];
  tokens: CardRecord[];
}

// Galleries already delivered, by lower-cased code, for the page's life. Failures are not kept.
const galleryMemory = new Map<string, SetGalleryCards>();

// Forgets every gallery delivered (the page's memory ends with the page; tests start afresh).
export function forgetSetGalleries(): void {
  galleryMemory.clear();
}

// The file name a set code asks for: lower-cased, every character but a-z, 0-9, "_" and "-" removed.
export function galleryFileCode(code: string): string {
  return code.toLowerCase().replace(/[^a-z0-9_-]/g, "");
}

// One set's full gallery: from each host in order, then from the program's built-in copy; undefined
// when no source has a gallery with cards or tokens.
export async function fetchSetGallery(code: string, options?: SetsFeedOptions): Promise<SetGalleryCards | undefined> {
  const key = typeof code === "string" ? code.toLowerCase() : "";
  if (key === "") return undefined;
  const known = galleryMemory.get(key);
  if (known) return known;
  const file = galleryFileCode(key);
  if (file === "") return undefined;
  const o = resolve(options);
  const path = `/meta/sets/${file}.json`;
  const sources: [FetchLike, string][] = o.sites.map((site) => [o.siteFetch, `${site}${path}`]);
  sources.push([o.pageFetch, `${o.builtInOrigin}${path}`]);
  for (const [fetcher, url] of sources) {
    const gallery = readSetGallery(await fetchJson(fetcher, url, "default", o.timeoutMs));
    if (!gallery) continue;
    const answer = { cards: gallery.cards, tokens: gallery.tokens };
    galleryMemory.set(key, answer);
    return answer;
  }
  return undefined;
}
