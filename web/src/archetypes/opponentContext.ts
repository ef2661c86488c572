// The context every page and the overlay read recorded matches' opponents in (see `opponentNames.ts`):
// today's lists of one mode, each match in its own event's format (an event of no known format in the
// featured one's), the user's matchup notes, and the card cache. One builder, so that nothing reads an
// opponent against other lists or another format than the rest.
import { peekSeenCard } from "../cards/arena";
import type { MetaBundle, PlayMode } from "../meta/bundleTypes";
import { fallbackMetaFormat, matchMetaFormat } from "../meta/matchFormat";
import { inferenceCandidatesFromBundle } from "../meta/metaModel";
import { readMatchupTags } from "../tracker/localTables";
import type { SlugContext } from "./matchSlugs";
import type { CardResolver } from "./seenCards";

export interface OpponentSources {
  resolve?: CardResolver;
  tags?: ReadonlyMap<string, string>;
  candidatesOf?: (meta: MetaBundle | null, mode: PlayMode) => readonly unknown[];
}

export function opponentContext(meta: MetaBundle | null | undefined, mode: PlayMode, sources: OpponentSources = {}): SlugContext {
  const fallback = fallbackMetaFormat(meta ?? null);
  return {
    formatOf: (m) => matchMetaFormat(m, fallback),
    tags: sources.tags ?? readMatchupTags(),
    resolve: sources.resolve ?? peekSeenCard,
    candidates: (sources.candidatesOf ?? inferenceCandidatesFromBundle)(meta ?? null, mode),
  };
}
