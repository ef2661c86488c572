// The news of a sets bundle besides the ban lists: the gallery cards spoiled since the user last left
// the Set Radar, the alert for sets reaching the game tomorrow, and the compact copy kept for offline
// use. All pure.
import type { SetEntry, SetsBundle } from "../meta/setsReader";
import { arenaDateConfirmed, galleryIds } from "./setsModel";

// Set code → ids of the set's gallery cards as last seen.
export type CardSnapshot = Record<string, string[]>;

// Per set the snapshot knows, the gallery cards it does not list; sets with none, and sets the
// snapshot has never seen, get no entry.
export function newCardsByCode(bundle: SetsBundle, snapshot: Readonly<CardSnapshot>): Record<string, string[]> {
  const out: Record<string, string[]> = {};
  for (const set of bundle.sets) {
    if (!Object.hasOwn(snapshot, set.code)) continue;
    const seen = new Set(snapshot[set.code]);
    const fresh = galleryIds(set).filter((id) => !seen.has(id));
    if (fresh.length > 0) out[set.code] = fresh;
  }
  return out;
}

// The snapshot of every set of the bundle as it is now.
export function cardSnapshotOf(bundle: SetsBundle): CardSnapshot {
  const out: CardSnapshot = {};
  for (const set of bundle.sets) out[set.code] = galleryIds(set);
  return out;
}

export interface AlertText {
  title: string;
  body: string;
}

// The alert for the sets that reach the game tomorrow; "expected" unless every date is confirmed. The
// verb agrees with the number of sets named.
export function releaseAlert(sets: readonly Pick<SetEntry, "name" | "datesConfidence">[]): AlertText | undefined {
  if (sets.length === 0) return undefined;
  const names = sets.map((s) => s.name).join(", ");
  const one = sets.length === 1;
  if (sets.every(arenaDateConfirmed)) {
    return { title: "Arena drop tomorrow", body: `${names} ${one ? "hits" : "hit"} MTG Arena tomorrow. Open Set Radar for the gallery.` };
  }
  return {
    title: "Arena drop expected tomorrow",
    body: `${names} ${one ? "is" : "are"} expected on MTG Arena tomorrow (estimated date). Open Set Radar for the gallery.`,
  };
}

const PREVIEW_COUNT = 12;

// The bundle as it is kept offline: a released set's full gallery gives way to a short preview (its
// own previews, else its first twelve cards), since the full one can be downloaded again; sets still
// spoiling or announced are kept whole.
export function compactSetsBundle(bundle: SetsBundle): SetsBundle {
  return {
    ...bundle,
    sets: bundle.sets.map((set) => {
      if (set.status === "spoiling" || set.status === "announced" || !set.cards || set.cards.length === 0) return set;
      const { cards, ...rest } = set;
      return { ...rest, previews: set.previews && set.previews.length > 0 ? set.previews : cards.slice(0, PREVIEW_COUNT) };
    }),
  };
}

