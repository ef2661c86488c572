// The live match as the overlay page draws it: every "tracker:live" payload is kept as the pending
// one and one animation frame applies the latest, so a burst of events draws once. The match history
// is read whole once, then kept up to date by the tracker's change answers when a match ends and when
// the recorded count moves (a match deleted or the history cleared in the main window).
import { useEffect, useRef, useState } from "react";
import { listenNative } from "../bridge/events";
import { inDesktopShell } from "../bridge/native";
import { trackerHistoryChangeEntries, trackerHistoryRevision, trackerLive, trackerMatchEntries } from "../bridge/tracker";
import { applyMatchChanges } from "../tracker/historyChanges";
import { isTrackerStatus } from "../tracker/types";
import { measured } from "../tracker/pageTiming";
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
    // The revision the held history is at; null: read it whole.
    let mark: string | null = null;
    const readWhole = async () => {
      // The mark first: the list read after it is at least as new.
      const revision = await trackerHistoryRevision();
      const entries = await trackerMatchEntries();
      if (!alive || entries === null) return;
      mark = revision;
      const history = measured("mlg:overlay-history", () => readHistory(entries));
      setFeed((f) => ({ ...f, history }));
    };
    const bringUp = async () => {
      if (mark === null) return readWhole();
      const change = await trackerHistoryChangeEntries(mark);
      if (!alive) return;
      if (change === null || change.reload) return readWhole();
      mark = change.revision;
      const changes = { added: readHistory(change.added), updated: readHistory(change.updated), removed: change.removed };
      setFeed((f) => {
        const history = measured("mlg:overlay-history", () => applyMatchChanges(f.history, changes) as HistoryMatch[]);
        return history === f.history ? f : { ...f, history };
      });
    };
    // One ask at a time; asks made meanwhile share one that follows.
    let asking = false;
    let askAgain = false;
    const loadHistory = () => {
      if (asking) {
        askAgain = true;
        return;
      }
      asking = true;
      void bringUp()
        .catch(() => {})
        .finally(() => {
          asking = false;
          if (askAgain && alive) {
            askAgain = false;
            loadHistory();
          }
        });
    };
    let recorded: number | undefined;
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
    const offStatus = listenNative("tracker:status", (payload) => {
      if (!isTrackerStatus(payload)) return;
      const moved = recorded !== undefined && payload.matchesRecorded !== recorded;
      recorded = payload.matchesRecorded;
      if (moved) loadHistory();
    });
    void trackerLive().then((answer) => {
      if (alive && !eventSeen && answer !== undefined) offer(answer);
    });
    loadHistory();
    return () => {
      alive = false;
      off();
      offStatus();
      if (frame !== undefined) cancelAnimationFrame(frame);
      if (fallback !== undefined) clearTimeout(fallback);
    };
  }, []);
  return feed;
}
