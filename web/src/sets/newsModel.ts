// The news of a sets bundle besides the ban lists: the gallery cards spoiled since the user last left
// the Set Radar, the alert for sets reaching the game tomorrow, and the compact copy kept for offline
// use. All pure.
import type { Translate, TranslationKey } from "../i18n";
import type { SetEntry, SetsBundle } from "../meta/setsReader";
import { arenaDateConfirmed, galleryIds, isEstimated } from "./setsModel";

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

// The alert for the sets that reach the game tomorrow, in the language `t` speaks. Each set is told as
// the Set Radar tells its date: a confirmed one "hits" the game, an estimated one is "expected … (estimated
// date)", and one dated otherwise (by the card service, or by nothing known) is "expected" with no word
// of an estimate. One sentence per kind, in that order, its verb agreeing with its number of sets; the
// title says "expected" unless every date is confirmed.
export function releaseAlert(sets: readonly Pick<SetEntry, "name" | "datesConfidence">[], t: Translate): AlertText | undefined {
  if (sets.length === 0) return undefined;
  const confirmed = sets.filter(arenaDateConfirmed);
  const estimated = sets.filter((s) => isEstimated(s.datesConfidence.arena));
  const other = sets.filter((s) => !arenaDateConfirmed(s) && !isEstimated(s.datesConfidence.arena));
  const kinds: [readonly Pick<SetEntry, "name">[], TranslationKey, TranslationKey][] = [
    [confirmed, "alerts.releaseHits", "alerts.releaseHitsPlural"],
    [estimated, "alerts.releaseEstimated", "alerts.releaseEstimatedPlural"],
    [other, "alerts.releaseExpected", "alerts.releaseExpectedPlural"],
  ];
  const sentences = kinds
    .filter(([group]) => group.length > 0)
    .map(([group, one, many]) => t(group.length === 1 ? one : many, { names: group.map((s) => s.name).join(", ") }));
  sentences.push(t("alerts.releaseOpen"));
  const title = confirmed.length === sets.length ? t("alerts.releaseTitle") : t("alerts.releaseTitleExpected");
  return { title, body: joinSentences(sentences) };
}

// Sentences one after another: a blank between them, except after an ideographic full stop, which
// Japanese sets without one.
function joinSentences(sentences: readonly string[]): string {
  return sentences.reduce((text, sentence) => (text === "" ? sentence : `${text}${/[。！？]$/u.test(text) ? "" : " "}${sentence}`), "");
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

