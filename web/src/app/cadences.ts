import { useEffect, useRef } from "react";
import { onDeepLink, onWindowFocus, listenNative } from "../bridge/events";
import { inDesktopShell } from "../bridge/native";
import type { ServiceStatus } from "../site/serviceStatus";

// Timers and listeners that keep the main window's data fresh. Each hook takes the action it runs
// (absent until the slice that owns it exists) and removes everything when the shell unmounts.

type Action = (() => unknown) | undefined;

function run(action: Action): void {
  if (!action) return;
  try {
    const result = action();
    if (result && typeof (result as Promise<unknown>).catch === "function") {
      (result as Promise<unknown>).catch(() => {});
    }
  } catch {
    // A failing refresh shows through its slice's error, never as a thrown render.
  }
}

// Keeps a value current inside effects without re-registering them.
function useLatest<T>(value: T) {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

export const TRACKER_POLL_MS = 12_000;

// Tracker data: on becoming visible, on focus (page and shell), on "main:shown" and every 12 s while
// visible. `onShown` runs too when visible again or shown (the fullscreen wish is re-applied there).
export function useTrackerCadence(refreshTracker: Action, onShown?: () => void): void {
  const refresh = useLatest(refreshTracker);
  const shown = useLatest(onShown);
  useEffect(() => {
    if (!inDesktopShell()) return;
    const tick = () => run(refresh.current);
    const visible = () => {
      if (document.visibilityState !== "visible") return;
      tick();
      shown.current?.();
    };
    document.addEventListener("visibilitychange", visible);
    window.addEventListener("focus", tick);
    const offFocus = onWindowFocus(tick);
    const offShown = listenNative("main:shown", () => {
      tick();
      shown.current?.();
    });
    const timer = setInterval(() => {
      if (document.visibilityState === "visible") tick();
    }, TRACKER_POLL_MS);
    return () => {
      document.removeEventListener("visibilitychange", visible);
      window.removeEventListener("focus", tick);
      offFocus();
      offShown();
      clearInterval(timer);
    };
  }, [refresh, shown]);
}

export const META_STALE_MS = 5_400_000;
export const META_HOURLY_MS = 3_600_000;
// While no feed is shown the site is asked again this often: the network may never have gone away
// (no "online" event comes) while the site was down.
export const META_RETRY_MS = 120_000;
// While no feed is shown a focus asks the site again at most this often: switching windows back and
// forth must not hammer a site that is down.
export const META_FOCUS_RETRY_MS = 60_000;

export interface MetaFreshness {
  loading: boolean;
  hasMeta: boolean;
  lastRefresh: number | null;
}

// Whether a focus or the hourly tick should refresh the meta feed: never while a refresh runs; always
// while no feed is shown (the site may be back although the network never went away); otherwise when
// the last refresh is more than 90 minutes old.
export function metaNeedsRefresh(state: MetaFreshness, now: number): boolean {
  if (state.loading) return false;
  if (!state.hasMeta || state.lastRefresh === null) return true;
  return now - state.lastRefresh > META_STALE_MS;
}

// Meta feed: on focus and every hour by `metaNeedsRefresh`, every 2 minutes while no feed is shown,
// and on the browser's "online" event whenever no refresh runs. While no feed is shown a focus
// retries at most once a minute.
export function useMetaCadence(refreshMeta: Action, freshness: () => MetaFreshness): void {
  const refresh = useLatest(refreshMeta);
  const state = useLatest(freshness);
  useEffect(() => {
    let lastFocusRetry: number | null = null;
    const maybe = () => {
      if (metaNeedsRefresh(state.current(), Date.now())) run(refresh.current);
    };
    const focused = () => {
      const now = state.current();
      const at = Date.now();
      if (!metaNeedsRefresh(now, at)) return;
      if (!now.hasMeta || now.lastRefresh === null) {
        if (lastFocusRetry !== null && at - lastFocusRetry < META_FOCUS_RETRY_MS) return;
        lastFocusRetry = at;
      }
      run(refresh.current);
    };
    const online = () => {
      if (!state.current().loading) run(refresh.current);
    };
    window.addEventListener("focus", focused);
    window.addEventListener("online", online);
    const offFocus = onWindowFocus(focused);
    const timer = setInterval(maybe, META_HOURLY_MS);
    const retry = setInterval(() => {
      const now = state.current();
      if (!now.hasMeta && !now.loading) run(refresh.current);
    }, META_RETRY_MS);
    return () => {
      window.removeEventListener("focus", focused);
      window.removeEventListener("online", online);
      offFocus();
      clearInterval(timer);
      clearInterval(retry);
    };
  }, [refresh, state]);
}

export const CLOUD_FIRST_SYNC_MS = 12_000;
export const CLOUD_BURST_MS = 5_000;

// Cloud match sync: once 12 s after the shell is ready, and 5 s after the last "tracker:match" of a burst.
export function useCloudSyncCadence(ready: boolean, syncCloudMatches: Action): void {
  const sync = useLatest(syncCloudMatches);
  useEffect(() => {
    if (!ready || !inDesktopShell()) return;
    const first = setTimeout(() => run(sync.current), CLOUD_FIRST_SYNC_MS);
    let burst: ReturnType<typeof setTimeout> | undefined;
    const off = listenNative("tracker:match", () => {
      if (burst !== undefined) clearTimeout(burst);
      burst = setTimeout(() => run(sync.current), CLOUD_BURST_MS);
    });
    return () => {
      clearTimeout(first);
      if (burst !== undefined) clearTimeout(burst);
      off();
    };
  }, [ready, sync]);
}

export const HEALTH_DELAY_MS = 8_000;

// Health report: 8 s after the shell is ready, when the user switched it on.
export function useHealthCadence(ready: boolean, enabled: () => boolean, sendIfDue: Action): void {
  const send = useLatest(sendIfDue);
  const on = useLatest(enabled);
  useEffect(() => {
    if (!ready) return;
    const timer = setTimeout(() => {
      if (on.current()) run(send.current);
    }, HEALTH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [ready, send, on]);
}

// Deep links, inside the desktop shell: every link delivered goes to `handle`.
export function useDeepLinkCadence(handle: ((url: string) => void) | undefined): void {
  const handler = useLatest(handle);
  useEffect(() => onDeepLink((url) => handler.current?.(url)), [handler]);
}

export const SETS_BADGE_MS = 3_600_000;

// Sets badge: the days until the next set, re-read every hour so the count moves over midnight, and
// whenever `bundle` (the sets bundle it is counted from) changes.
export function useSetsBadgeCadence(
  daysUntilNextSet: (() => number | null) | undefined,
  show: (days: number | null) => void,
  bundle?: unknown,
): void {
  const days = useLatest(daysUntilNextSet);
  const apply = useLatest(show);
  useEffect(() => {
    const read = () => {
      try {
        apply.current(days.current ? days.current() : null);
      } catch {
        apply.current(null);
      }
    };
    read();
    const timer = setInterval(read, SETS_BADGE_MS);
    return () => clearInterval(timer);
  }, [days, apply, bundle]);
}

// Preferences changed in another window: "prefs:overlay" runs `reload`.
export function usePrefsReloadCadence(reload: Action): void {
  const action = useLatest(reload);
  useEffect(() => listenNative("prefs:overlay", () => run(action.current)), [action]);
}

// Service status: first 30 s after mount, then every hour; each poll's answer (or null) goes to `show`.
export function useServiceStatusCadence(
  poll: () => Promise<ServiceStatus | null>,
  show: (status: ServiceStatus | null) => void,
  firstMs: number,
  everyMs: number,
): void {
  const latestPoll = useLatest(poll);
  const latestShow = useLatest(show);
  useEffect(() => {
    let alive = true;
    const once = () => {
      latestPoll
        .current()
        .then((status) => {
          if (alive) latestShow.current(status);
        })
        .catch(() => {
          if (alive) latestShow.current(null);
        });
    };
    let every: ReturnType<typeof setInterval> | undefined;
    const first = setTimeout(() => {
      once();
      every = setInterval(once, everyMs);
    }, firstMs);
    return () => {
      alive = false;
      clearTimeout(first);
      if (every !== undefined) clearInterval(every);
    };
  }, [latestPoll, latestShow, firstMs, everyMs]);
}
