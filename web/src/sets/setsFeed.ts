// Downloads of the sets feed: the sets bundle from the product web site or its mirror (with a compact
// last good copy for offline use), and one set's full gallery from the same hosts and finally from
// the copy built into the program. Every failure of a host is silent and the next one is tried.
import { parseFeedText, readBodyText } from "../meta/feedBody";
import { isEarlierDate } from "../meta/metaDiff";
import { readSetGallery, readSetsBundle, type CardRecord, type SetsBundle } from "../meta/setsReader";
import { readJson, writeJson } from "../prefs/storage";
import { primaryFirst, resolveFeedHosts, type FeedHostOptions, type FeedHosts } from "../site/feedHosts";
import { firstSiteAnswer, withTimeout, type FetchLike } from "../site/siteFetch";
import { compactSetsBundle } from "./newsModel";
import { SETS_LAST_GOOD_KEY } from "./setsMemory";

export const SETS_UNAVAILABLE_MESSAGE =
  "Could not download the set radar and no cached copy exists. Check your connection — the app retries when you’re back online.";

export interface SetsFeedOptions extends FeedHostOptions {
  // Where the built-in files are served (default: the page's own root, "/meta/sets/…").
  builtInOrigin?: string;
}

// Where the feed is read from, and the clock the sets slice reads; tests point both elsewhere.
export const setsFeedSettings: SetsFeedOptions = {};

function resolve(options: SetsFeedOptions | undefined): FeedHosts & { builtInOrigin: string } {
  const o = { ...setsFeedSettings, ...options };
  return { ...resolveFeedHosts(o), builtInOrigin: (o.builtInOrigin ?? "").replace(/\/+$/, "") };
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
// `stored` is the copy that was stored when the answer came (the answer itself when it is that copy).
export type SetsFetchResult =
  | { ok: true; bundle: SetsBundle; from: SetsSource; stored: SetsBundle | undefined }
  | { ok: false; message: string };

// The sets bundle: the primary host, then every other host in order; else the stored copy; else a
// failure with the message the pages show. A download dated before the stored copy (a mirror that
// lags behind) counts as that copy: nothing is stored and the stored copy is answered.
export async function fetchSetsBundle(options?: SetsFeedOptions): Promise<SetsFetchResult> {
  const o = resolve(options);
  const downloaded = await firstSiteAnswer(primaryFirst(o), async (site) =>
    readSetsBundle(await fetchJson(o.siteFetch, `${site}/meta/sets.json`, "no-cache", o.timeoutMs)),
  );
  const stored = readStoredSetsBundle();
  if (downloaded) {
    if (stored && isEarlierDate(downloaded.date, stored.date)) return { ok: true, bundle: stored, from: "cache", stored };
    // A storage that refuses the copy (full) keeps the previous one.
    writeJson(SETS_LAST_GOOD_KEY, compactSetsBundle(downloaded));
    return { ok: true, bundle: downloaded, from: "network", stored };
  }
  if (stored) return { ok: true, bundle: stored, from: "cache", stored };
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
