// The context every page reads its matches' opponents in (see `archetypes/opponentNames.ts`): today's
// lists of the store's mode, each match in its own event's format (an event of no known format in the
// featured one's), the user's matchup notes, and the card cache. One builder, so that no page reads an
// opponent against other lists or another format than the rest.
import { useMemo } from "react";
import type { SlugContext } from "../archetypes/matchSlugs";
import { anyMatchupCounted } from "../archetypes/opponentNames";
import type { CardResolver } from "../archetypes";
import { peekSeenCard } from "../cards/arena";
import type { MetaBundle, PlayMode } from "../meta/bundleTypes";
import { inferenceCandidatesFromBundle } from "../meta/metaModel";
import { useAppStore } from "../store";
import { readMatchupTags } from "../tracker/localTables";
import type { TrackedMatch } from "../tracker/types";
import { fallbackMetaFormat, matchMetaFormat } from "./deckDetail/matchFormat";
import { useSeenCards } from "./useSeenCards";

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

// The context of the store's meta and mode for a page showing `matches`: the names of the cards their
// opponents showed are asked for, and the context is made again each time more of them arrive.
export function useOpponentContext(matches: readonly TrackedMatch[]): SlugContext {
  const meta = useAppStore((s) => s.meta);
  const mode = useAppStore((s) => s.mode);
  const cards = useSeenCards(matches);
  // Without a match there is nothing to read, nor lists to read it against.
  const any = matches.length > 0;
  return useMemo(() => {
    void cards;
    return opponentContext(any ? meta : null, mode);
  }, [any, meta, mode, cards]);
}

// Whether Matchups counts at least one of the matches under an archetype, as it will once the cards
// their opponents showed are named: the checklist's "Matchups started".
export function useMatchupsCountAMatch(matches: readonly TrackedMatch[]): boolean {
  const context = useOpponentContext(matches);
  return useMemo(() => matches.length > 0 && anyMatchupCounted(matches, context), [matches, context]);
}
