// The meta deck a tracked deck's name stands for.
import { namedCardKey } from "../cards/cardService";
import { decksForMode } from "../meta/metaModel";
import type { DeckEntry, MetaBundle, PlayMode } from "../meta/bundleTypes";

export interface MetaListMatch {
  deckId: string;
  deck: DeckEntry;
  formatId: string;
  mode: PlayMode;
}

// The best meta deck for a deck name across the formats (or the given one), the preferred mode's
// boards first: an exact name or archetype scores 10,000 plus its length, one holding the other its
// length; the first on a tie. None for an empty name or no meta.
export function metaListForName(
  name: string | null | undefined,
  meta: MetaBundle | null | undefined,
  options: { formatId?: string | null; mode?: PlayMode } = {},
): MetaListMatch | null {
  const want = namedCardKey(name ?? "");
  if (want === "" || !meta || !Array.isArray(meta.formats)) return null;
  const first: PlayMode = options.mode ?? "bo1";
  const modes: PlayMode[] = first === "bo1" ? ["bo1", "bo3"] : ["bo3", "bo1"];
  let best: (MetaListMatch & { score: number }) | null = null;
  for (const mode of modes) {
    for (const format of meta.formats) {
      if (options.formatId && format.id !== options.formatId) continue;
      for (const deck of decksForMode(format, mode, meta.decks ?? {})) {
        let score = 0;
        for (const n of [deck.name, deck.archetype]) {
          const key = namedCardKey(typeof n === "string" ? n : "");
          if (key === "") continue;
          const s = key === want ? 10_000 + key.length : key.includes(want) || want.includes(key) ? key.length : 0;
          if (s > score) score = s;
        }
        if (score > 0 && (!best || score > best.score)) best = { deckId: deck.id, deck, formatId: format.id, mode, score };
      }
    }
  }
  return best ? { deckId: best.deckId, deck: best.deck, formatId: best.formatId, mode: best.mode } : null;
}
