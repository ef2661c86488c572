// The one reading of a match's opponent that every page shows: My Stats' history, the Matchups rows and
// their count, the Decks page's "You vs opponents" and its record chips, the coach's notes, a deck's
// detail, the overlay's record against the opponent in play, and the setup checklist's "Matchups
// started". Pages that each read the cards their own way told the player two things at once
// (a history naming Izzet Aggro beside a Matchups page that had identified nothing), so the reading is
// made here, and a name the cards do not make sure of is shown everywhere as a guess.
import { archetypeSlug } from "../tracker/slug";
import { opponentKey } from "../tracker/localTables";
import type { TrackedMatch } from "../tracker/types";
import { inferArchetypeForFormat } from "./infer";
import { SLUG_MIN_CONFIDENCE, type SlugContext } from "./matchSlugs";
import { archetypeSplits, type ArchetypeSplit } from "./records";

// The bar a read of the seen cards has to pass before any page names the opponent.
export const NAMED_MIN_HITS = 2;
export const NAMED_MIN_CONFIDENCE = 0.3;

// Where a name comes from: the player's own matchup note, a ranked list of today's meta, or the colours
// and curve of the cards seen when no list matched.
export type OpponentBasis = "tag" | "list" | "colours";

export interface OpponentName {
  archetype: string;
  // The key Matchups counts the match under; null for a match of a format Matchups does not cover,
  // whose opponent My Stats still names.
  slug: string | null;
  // The meta deck the cards matched; empty for a tag or a colour read.
  deckId: string;
  basis: OpponentBasis;
  // A colour read, or a list matched by too few cards to count for the community's numbers.
  guess: boolean;
}

// The opponent of a match under a context: the note's tag for that opponent, else the deck its seen
// cards name (among the lists of the match's own format, or by colours alone in another format); none
// without a read that passes the bar, and none in Standard or Pioneer while no meta lists are known.
export function opponentName(match: TrackedMatch, context: SlugContext): OpponentName | undefined {
  const format = context.formatOf(match);
  const tag = context.tags.get(opponentKey(match.opponentName));
  if (tag !== undefined) {
    return { archetype: tag, slug: format ? archetypeSlug(format, tag) : null, deckId: "", basis: "tag", guess: false };
  }
  if (!Array.isArray(match.opponentSeen) || match.opponentSeen.length === 0) return undefined;
  const read = inferArchetypeForFormat(match.opponentSeen, context.resolve, context.candidates, format ?? null, {
    minHits: NAMED_MIN_HITS,
    minConfidence: NAMED_MIN_CONFIDENCE,
    basicLandTypes: match.opponentBasics,
  });
  if (!read) return undefined;
  const colours = read.macroFallback === true;
  return {
    archetype: read.archetype,
    slug: format ? archetypeSlug(format, read.archetype) : null,
    deckId: read.deckId,
    basis: colours ? "colours" : "list",
    guess: colours || read.confidence < SLUG_MIN_CONFIDENCE,
  };
}

// The reading of each match under a context, kept for as long as the context lives: a page that
// regroups its matches (a filter, a sort) reads none of them again. A context is made again when the
// card cache has taken new names in.
const readings = new WeakMap<SlugContext, WeakMap<TrackedMatch, OpponentName | null>>();

export function namedOpponent(match: TrackedMatch, context: SlugContext): OpponentName | undefined {
  let cache = readings.get(context);
  if (!cache) readings.set(context, (cache = new WeakMap()));
  let name = cache.get(match);
  if (name === undefined) {
    name = opponentName(match, context) ?? null;
    cache.set(match, name);
  }
  return name ?? undefined;
}

// Whether Matchups counts at least one of the matches: the checklist's "Matchups started".
export function anyMatchupCounted(matches: readonly TrackedMatch[], context: SlugContext): boolean {
  return matches.some((m) => namedOpponent(m, context)?.slug != null);
}

// The splits per opponent archetype of some matches (a deck's, on its detail and in the overlay), each
// opponent named as above, a guess counted as one: a row per Matchups row (its slug), or per name where
// Matchups counts no format, named as its first match names it.
export function opponentSplits(matches: readonly TrackedMatch[], context: SlugContext): ArchetypeSplit[] {
  return archetypeSplits(matches, context.resolve, context.candidates, {
    nameOf: (m) => {
      const name = namedOpponent(m, context);
      return name && { archetype: name.archetype, deckId: name.deckId, guess: name.guess, key: name.slug ?? `\u0000${name.archetype}` };
    },
  });
}
