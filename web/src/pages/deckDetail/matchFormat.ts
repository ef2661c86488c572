// Which meta board a match or a deck is read against.
import { eventFormat, metaFormatOr, type MetaFormat } from "../../meta/eventFormat";
import { defaultFormat } from "../../meta/metaModel";
import type { MetaBundle } from "../../meta/bundleTypes";
import type { TrackedMatch } from "../../tracker/types";

const asMetaFormat = (id: string | null | undefined): MetaFormat | undefined => (id === "standard" || id === "pioneer" ? id : undefined);

// The page's format for matches whose event names none: the given one, else the featured, else the first.
export function fallbackMetaFormat(meta: MetaBundle | null | undefined, preferred?: string | null): MetaFormat | undefined {
  const chosen = asMetaFormat(preferred ?? undefined);
  if (chosen) return chosen;
  if (!meta || !Array.isArray(meta.formats) || meta.formats.length === 0) return undefined;
  return asMetaFormat(defaultFormat(meta)?.id);
}

// The format a match's opponent is named in: Standard or Pioneer by its event, the fallback for an
// event of no known format, none (the colour-and-plan guess alone) for any other known format.
export function matchMetaFormat(m: Pick<TrackedMatch, "eventId">, fallback: MetaFormat | undefined): MetaFormat | undefined {
  return metaFormatOr(m.eventId, fallback);
}

// The newest of a deck's matches (largest `endedAt`).
export function newestMatch(matches: readonly TrackedMatch[]): TrackedMatch | undefined {
  let newest: TrackedMatch | undefined;
  for (const m of matches) if (!newest || m.endedAt > newest.endedAt) newest = m;
  return newest;
}

// A deck's own board: the meta format of its newest match's event; the featured format when that
// event names none; none for a deck last played in another known format.
export function deckMetaFormat(matches: readonly TrackedMatch[], meta: MetaBundle | null | undefined): MetaFormat | undefined {
  const newest = newestMatch(matches);
  if (!newest) return fallbackMetaFormat(meta);
  const format = eventFormat(newest.eventId);
  if (format === "standard" || format === "pioneer") return format;
  return format === "unknown" ? fallbackMetaFormat(meta) : undefined;
}
