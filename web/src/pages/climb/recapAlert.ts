// The main window's watch for a closed season: whenever the loaded history changes, a newly closed
// season is alerted once. The recap's model is loaded only when there is a history to read.
import { useEffect } from "react";
import { toastShow } from "../../bridge/commands";
import { inDesktopShell } from "../../bridge/native";
import { useAppStore } from "../../store";

export function useSeasonRecapAlert(): void {
  useEffect(() => {
    if (!inDesktopShell()) return;
    let seen: unknown = null;
    let alive = true;
    const check = () => {
      const { trackerStatus, trackerLocal, trackerMatches } = useAppStore.getState();
      // The history counts once the tracker's first read of the log is done and the page holds every
      // match it recorded: a month half read would be announced with half its record.
      if (!trackerStatus?.backfillDone || trackerLocal.length < trackerStatus.matchesRecorded) return;
      if (trackerMatches.length === 0 || trackerMatches === seen) return;
      seen = trackerMatches;
      void Promise.all([import("./seasonRecap"), import("./climbModel")])
        .then(([recap, model]) => {
          if (alive && seen === trackerMatches) recap.alertSeasonRecap(model.seasonSummaries(trackerMatches), { show: toastShow, now: Date.now });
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
