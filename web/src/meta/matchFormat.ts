// Which meta board a match or a deck is read against.
import { eventFormat, metaFormatOr, type MetaFormat } from "./eventFormat";
import { defaultFormat } from "./metaModel";
import type { MetaBundle } from "./bundleTypes";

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
export function matchMetaFormat(m: { eventId: string }, fallback: MetaFormat | undefined): MetaFormat | undefined {
  return metaFormatOr(m.eventId, fallback);
}

// A deck's own board: the meta format of the event of its newest match whose event names a format;
// the featured format when no event names one; none for a deck last played in another known format.
export function deckMetaFormat(matches: readonly { eventId: string; endedAt: number }[], meta: MetaBundle | null | undefined): MetaFormat | undefined {
  let newest: { at: number; format: string } | undefined;
  for (const m of matches) {
    const format = eventFormat(m.eventId);
    if (format !== "unknown" && (!newest || m.endedAt > newest.at)) newest = { at: m.endedAt, format };
  }
  if (!newest) return fallbackMetaFormat(meta);
  return newest.format === "standard" || newest.format === "pioneer" ? newest.format : undefined;
}
