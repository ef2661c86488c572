// Local-storage keys of the meta feed.

// The last valid bundle as downloaded (the overlay page reads it too).
export const META_LAST_GOOD_KEY = "kst.meta.lastGood";
// The boards of the last bundle shown.
export const META_SNAPSHOT_KEY = "kst.meta.snapshot";
// The last computed day-to-day diff, so the same meta day shows the same diff after a restart.
export const META_LAST_DIFF_KEY = "kst.meta.lastDiff";
// Signatures of the "Meta board moved" alerts already shown.
export const META_MOVER_NOTIFIED_KEY = "kst.metaMover.notified";
