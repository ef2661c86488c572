// The live match as the overlay page draws it: every "tracker:live" payload is kept as the pending
// one and one animation frame applies the latest, so a burst of events draws once.
import { useEffect, useRef, useState } from "react";
import { listenNative } from "../bridge/events";
import { inDesktopShell } from "../bridge/native";
import { trackerLive, trackerMatchEntries } from "../bridge/tracker";
import { readHistory, readLiveMatch, type LiveMatch } from "./liveMatch";
import type { HistoryMatch } from "./seams";

export const FRAME_FALLBACK_MS = 250;

export interface LiveFeed {
  live: LiveMatch | null;
  // The last live match that was playing or had ended, and when it was applied.
  lastShown: { match: LiveMatch; at: number } | undefined;
  history: HistoryMatch[];
  // Bumped on every applied payload (so a repeated payload still counts as an update).
  updates: number;
}

// Follows the live match and the match history inside the desktop shell; `demo` stands in outside it.
export function useLiveFeed(demo?: () => { live: LiveMatch | null; history: HistoryMatch[] }): LiveFeed {
  const [feed, setFeed] = useState<LiveFeed>(() => {
    const d = !inDesktopShell() && demo ? demo() : undefined;
    const live = d?.live ?? null;
    return { live, lastShown: live ? { match: live, at: Date.now() } : undefined, history: d?.history ?? [], updates: 0 };
  });
  const pending = useRef<{ payload: unknown } | undefined>(undefined);
  useEffect(() => {
    if (!inDesktopShell()) return;
    let alive = true;
    let frame: number | undefined;
    let fallback: ReturnType<typeof setTimeout> | undefined;
    let eventSeen = false;
    const loadHistory = () => {
      void trackerMatchEntries().then((entries) => {
        if (alive && entries !== null) setFeed((f) => ({ ...f, history: readHistory(entries) }));
      });
    };
    const apply = () => {
      if (frame !== undefined) cancelAnimationFrame(frame);
      if (fallback !== undefined) clearTimeout(fallback);
      frame = undefined;
      fallback = undefined;
      const next = pending.current;
      pending.current = undefined;
      if (!next) return;
      const live = readLiveMatch(next.payload);
      const shown = live && (live.phase === "playing" || live.phase === "ended") ? { match: live, at: Date.now() } : undefined;
      setFeed((f) => ({ ...f, live, lastShown: shown ?? f.lastShown, updates: f.updates + 1 }));
      if (!live || live.phase === "ended") loadHistory();
    };
    const offer = (payload: unknown) => {
      pending.current = { payload };
      if (frame !== undefined) return;
      frame = requestAnimationFrame(apply);
      // A window the compositor does not draw gets no frames; the update still lands, a little later.
      fallback = setTimeout(apply, FRAME_FALLBACK_MS);
    };
    const off = listenNative("tracker:live", (payload) => {
      eventSeen = true;
      offer(payload);
    });
    void trackerLive().then((answer) => {
      if (alive && !eventSeen && answer !== undefined) offer(answer);
    });
    loadHistory();
    return () => {
      alive = false;
      off();
      if (frame !== undefined) cancelAnimationFrame(frame);
      if (fallback !== undefined) clearTimeout(fallback);
    };
  }, []);
  return feed;
}
