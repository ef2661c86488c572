import type { UpdaterProgressEvent } from "../bridge/plugins";

export interface DownloadTally {
  total: number;
  received: number;
}

// Folds one download notification into the tally and answers the progress to show: 0..99 while
// downloading (never 100 before the finish), -1 while the size is unknown, 100 at the finish.
export function progressStep(tally: DownloadTally, event: UpdaterProgressEvent): number {
  switch (event.event) {
    case "Started": {
      const length = event.contentLength;
      tally.total = typeof length === "number" && Number.isFinite(length) && length > 0 ? length : 0;
      tally.received = 0;
      return tally.total > 0 ? 0 : -1;
    }
    case "Progress": {
      const chunk = Number.isFinite(event.chunkLength) && event.chunkLength > 0 ? event.chunkLength : 0;
      tally.received += chunk;
      if (tally.total <= 0) return -1;
      return Math.max(0, Math.min(99, Math.round((tally.received / tally.total) * 100)));
    }
    case "Finished":
      return 100;
  }
}
