// The archetype slugs of a match: the opponent's as the shared-match upload sends it (a note's tag, else
// the deck the seen cards name surely enough for the community's numbers) and the player's own, and the
// main archetype of a set of matches. The pages' own reading (`opponentNames.ts`) keys its names with
// the same slugs, so a matchup counted on this machine and one counted by the community meet.
import { archetypeSlug } from "../tracker/slug";
import { opponentKey } from "../tracker/localTables";
import type { TrackedMatch } from "../tracker/types";
import { inferArchetypeForFormat } from "./infer";
import type { CardResolver } from "./seenCards";

export type SlugFormat = "standard" | "pioneer";

// Inference has to be this sure before a match counts under a community slug.
export const SLUG_MIN_CONFIDENCE = 0.5;
// The share of the counted matches the most played archetype needs to be the main one.
export const MAIN_ARCHETYPE_SHARE = 0.6;

export interface SlugContext {
  // The format a match's archetypes are keyed in; none for matches of formats the meta does not cover.
  formatOf(match: TrackedMatch): SlugFormat | undefined;
  // Archetype tags of the user's matchup notes by opponent key.
  tags: ReadonlyMap<string, string>;
  resolve: CardResolver;
  // Meta decks of every covered format; each match is named against its own format's decks.
  candidates: readonly unknown[];
}

interface OwnDeckFields {
  id?: unknown;
  name?: unknown;
  archetype?: unknown;
}

const nonBlank = (v: unknown): string | undefined => (typeof v === "string" && v.trim() !== "" ? v.trim() : undefined);

// The player's archetype name in a match: the archetype (else name) of the meta deck whose id is the
// match's deck hash, else the trimmed deck name; none without either.
export function ownArchetypeName(match: TrackedMatch, candidates: readonly unknown[]): string | undefined {
  const hash = nonBlank(match.deckHash);
  if (hash !== undefined) {
    for (const c of candidates) {
      const deck = c as OwnDeckFields | null;
      if (deck && typeof deck === "object" && deck.id === hash) {
        const name = nonBlank(deck.archetype) ?? nonBlank(deck.name);
        if (name !== undefined) return name;
      }
    }
  }
  return nonBlank(match.deckName);
}

// The slug of the player's own archetype in a match, in the match's format.
export function ownSlug(match: TrackedMatch, context: Pick<SlugContext, "formatOf" | "candidates">): string | undefined {
  const format = context.formatOf(match);
  const name = format ? ownArchetypeName(match, context.candidates) : undefined;
  return format && name ? archetypeSlug(format, name) ?? undefined : undefined;
}

export interface OpponentArchetype {
  slug: string;
  // 1 for the user's own tag.
  confidence: number;
}

// The opponent's archetype of a match: the note's tag for that opponent, else the deck its seen cards
// name among the meta decks of the match's format; none for other formats or without a sure guess.
export function opponentArchetype(match: TrackedMatch, context: SlugContext): OpponentArchetype | undefined {
  const format = context.formatOf(match);
  if (!format) return undefined;
  const tag = context.tags.get(opponentKey(match.opponentName));
  if (tag !== undefined) {
    const slug = archetypeSlug(format, tag);
    return slug ? { slug, confidence: 1 } : undefined;
  }
  if (!Array.isArray(match.opponentSeen) || match.opponentSeen.length === 0 || context.candidates.length === 0) return undefined;
  const guess = inferArchetypeForFormat(match.opponentSeen, context.resolve, context.candidates, format, {
    minConfidence: SLUG_MIN_CONFIDENCE,
    basicLandTypes: match.opponentBasics,
  });
  const slug = guess ? archetypeSlug(format, guess.archetype) : null;
  return slug && guess ? { slug, confidence: guess.confidence } : undefined;
}

// The archetype the player mostly played: the most frequent own slug (the first on a tie) when it holds
// at least 60 % of the matches that gave one; none otherwise.
export function mainArchetype(matches: readonly TrackedMatch[], context: Pick<SlugContext, "formatOf" | "candidates">): string | undefined {
  const counts = new Map<string, number>();
  let counted = 0;
  for (const m of matches) {
    const slug = ownSlug(m, context);
    if (!slug) continue;
    counted += 1;
    counts.set(slug, (counts.get(slug) ?? 0) + 1);
  }
  let best: [string, number] | undefined;
  for (const entry of counts) if (!best || entry[1] > best[1]) best = entry;
  return best && best[1] / counted >= MAIN_ARCHETYPE_SHARE ? best[0] : undefined;
}
