// The hooks that give a page the context its matches' opponents are read in (see
// `archetypes/opponentContext.ts`): the store's meta and mode, made again as the card cache learns names.
import { useMemo } from "react";
import type { SlugContext } from "../archetypes/matchSlugs";
import { opponentContext } from "../archetypes/opponentContext";
import { anyMatchupCounted } from "../archetypes/opponentNames";
import { useAppStore } from "../store";
import type { TrackedMatch } from "../tracker/types";
import { useSeenCards } from "./useSeenCards";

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
