// The main window's watch for a closed season: whenever the loaded history changes what closed seasons
// hold, a newly closed season is alerted once. The recap's model is loaded only when there is a history
// to read.
import { useEffect } from "react";
import { toastShow } from "../../bridge/commands";
import { inDesktopShell } from "../../bridge/native";
import { useAppStore } from "../../store";

// What the closed seasons of a list depend on: the current season and how many matches ended before it.
// A match played now lands in the current season and leaves this as it was, so the whole history's
// season summaries are not worked out again after every match.
export function closedSeasonsMark(matches: readonly { endedAt: number }[], now: number): string {
  const today = new Date(now);
  const seasonStart = new Date(today.getFullYear(), today.getMonth(), 1).getTime();
  let before = 0;
  for (const m of matches) if (m.endedAt < seasonStart) before += 1;
  return `${seasonStart}:${before}`;
}

export function useSeasonRecapAlert(): void {
  useEffect(() => {
    if (!inDesktopShell()) return;
    let seenList: unknown = null;
    let seen: string | null = null;
    let alive = true;
    const check = () => {
      const { trackerStatus, trackerLocal, trackerMatches } = useAppStore.getState();
      // The history counts once the tracker's first read of the log is done and the page holds every
      // match it recorded: a month half read would be announced with half its record.
      if (!trackerStatus?.backfillDone || trackerLocal.length < trackerStatus.matchesRecorded) return;
      if (trackerMatches.length === 0 || trackerMatches === seenList) return;
      seenList = trackerMatches;
      const mark = closedSeasonsMark(trackerMatches, Date.now());
      if (mark === seen) return;
      seen = mark;
      void Promise.all([import("./seasonRecap"), import("./climbModel")])
        .then(([recap, model]) => {
          if (alive && seen === mark) recap.alertSeasonRecap(model.seasonSummaries(trackerMatches), { show: toastShow, now: Date.now });
        })
        .catch(() => {});
    };
    check();
    const off = useAppStore.subscribe(check);
    return () => {
      alive = false;
      off();
    };
  }, []);
}
