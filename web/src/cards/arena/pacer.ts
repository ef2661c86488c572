// One pace for every request to the card-data service from the main window's pages, within the limits
// the service publishes: 10 requests a second overall, and 2 a second for its collection, named,
// search and random lookups (which count towards the overall pace too). A "429 Too Many Requests"
// pauses every request for the time the service asks (or a growing back-off) and the request is sent
// again a few times before its 429 reaches the caller, so rate limiting never reads as "not found".
import { siteFetchTimed, type FetchLike } from "../../site/siteFetch";

export const CARD_REQUEST_GAP_MS = 100;
export const CARD_SLOW_REQUEST_GAP_MS = 500;
export const CARD_REQUEST_TIMEOUT_MS = 10_000;
export const RATE_LIMIT_RETRIES = 2;
export const RATE_LIMIT_FIRST_PAUSE_MS = 1_000;
export const RATE_LIMIT_MAX_PAUSE_MS = 30_000;

const SLOW_PATHS = ["/cards/collection", "/cards/named", "/cards/search", "/cards/random"];

// True for the lookups that the service limits to 2 a second.
export function isSlowLookup(url: string): boolean {
  let path: string;
  try {
    path = new URL(url).pathname;
  } catch {
    return false;
  }
  return SLOW_PATHS.some((slow) => path === slow || path.startsWith(`${slow}/`));
}

// The pause that a 429 answer asks for through its Retry-After header (seconds or a date), bounded.
function retryAfterMs(response: Response, now: number): number | undefined {
  const header = response.headers.get("retry-after")?.trim();
  if (!header) return undefined;
  let ms: number;
  if (/^\d+$/.test(header)) ms = Number(header) * 1000;
  else {
    const at = Date.parse(header);
    if (!Number.isFinite(at)) return undefined;
    ms = at - now;
  }
  return Math.min(Math.max(ms, 0), RATE_LIMIT_MAX_PAUSE_MS);
}

// A body that can be sent a second time (a text or nothing; streams cannot).
function resendable(init: RequestInit | undefined): boolean {
  const body = init?.body;
  return body === undefined || body === null || typeof body === "string";
}

export interface PacedRequestOptions {
  // How often a 429 is sent again before it reaches the caller (RATE_LIMIT_RETRIES when not given). A
  // lookup that has nothing to wait for, such as a name check, takes the first 429 as its answer.
  rateLimitRetries?: number;
}

export interface CardPacer {
  // Sends the request when the pace allows; answers as the underlying fetch does.
  fetch: (url: string, init?: RequestInit, options?: PacedRequestOptions) => Promise<Response>;
  // Requests waiting for their turn.
  readonly waiting: number;
}

export interface CardPacerOptions {
  fetch?: FetchLike;
  now?: () => number;
}

interface Waiter {
  slow: boolean;
  start: () => void;
}

// A pacer with its own clock and queue; the pages share `cardPacer`.
export function createCardPacer(options: CardPacerOptions = {}): CardPacer {
  const send: FetchLike = options.fetch ?? ((url, init) => siteFetchTimed(url, init, CARD_REQUEST_TIMEOUT_MS));
  const now = options.now ?? (() => Date.now());
  const queue: Waiter[] = [];
  let nextAt = 0;
  let nextSlowAt = 0;
  let pausedUntil = 0;
  let pause = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const readyAt = (w: Waiter) => Math.max(nextAt, pausedUntil, w.slow ? nextSlowAt : 0);

  const pump = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    while (queue.length > 0) {
      const t = now();
      let index = -1;
      let soonest = Infinity;
      for (let i = 0; i < queue.length; i++) {
        const at = readyAt(queue[i]);
        if (at <= t) {
          index = i;
          break;
        }
        soonest = Math.min(soonest, at);
      }
      if (index < 0) {
        timer = setTimeout(pump, soonest - t);
        return;
      }
      const [w] = queue.splice(index, 1);
      nextAt = t + CARD_REQUEST_GAP_MS;
      if (w.slow) nextSlowAt = t + CARD_SLOW_REQUEST_GAP_MS;
      w.start();
    }
  };

  const turn = (slow: boolean) =>
    new Promise<void>((resolve) => {
      queue.push({ slow, start: resolve });
      pump();
    });

  const backOff = (response: Response) => {
    const t = now();
    pause = pause === 0 ? RATE_LIMIT_FIRST_PAUSE_MS : Math.min(pause * 2, RATE_LIMIT_MAX_PAUSE_MS);
    pausedUntil = Math.max(pausedUntil, t + (retryAfterMs(response, t) ?? pause));
  };

  const pacedFetch: CardPacer["fetch"] = async (url, init, options = {}) => {
    const retries = Math.max(0, options.rateLimitRetries ?? RATE_LIMIT_RETRIES);
    const slow = isSlowLookup(url);
    for (let attempt = 0; ; attempt++) {
      await turn(slow);
      const response = await send(url, init);
      if (response.status !== 429) {
        pause = 0;
        return response;
      }
      backOff(response);
      if (attempt >= retries || !resendable(init) || init?.signal?.aborted) return response;
      await response.body?.cancel().catch(() => {});
    }
  };

  return {
    fetch: pacedFetch,
    get waiting() {
      return queue.length;
    },
  };
}

// The main window's one pacer: the card metadata and record caches use it, and so do the name lookups
// of the card-data service when it is created with `pacedCardFetch` as its fetch.
export const cardPacer: CardPacer = createCardPacer();
export const pacedCardFetch: FetchLike = (url, init) => cardPacer.fetch(url, init);
// The same pace for lookups that take a rate limit as their answer instead of waiting it out.
export const pacedCardFetchOnce: FetchLike = (url, init) => cardPacer.fetch(url, init, { rateLimitRetries: 0 });
