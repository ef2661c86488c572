// The card module's answers for the tracker views: records and art by game card id, the tracked
// list's import text and the opponent's archetype of a match, read in the match's own format.
import type { CardResolver } from "../../archetypes";
import type { SlugContext } from "../../archetypes/matchSlugs";
import { opponentName } from "../../archetypes/opponentNames";
import { lookupArenaCards, peekArenaMeta, peekSeenCard, resolveArenaMetaBatch, type ArenaCardRecord } from "../../cards/arena";
import { cardImageUrl } from "../../cards/cardImages";
import { inferenceCandidatesFromBundle } from "../../meta/metaModel";
import type { MetaBundle, PlayMode } from "../../meta/bundleTypes";
import { trackedListText } from "../../decklists/trackedLists";
import type { CardFact, CardFacts, CardLookup } from "../../tracker/cardFacts";
import type { TrackedMatch } from "../../tracker/types";
import { opponentContext } from "../../archetypes/opponentContext";

export const ROW_INFER_OPTIONS = { minHits: 2, minConfidence: 0.3 } as const;

export interface MetaView {
  meta: MetaBundle | null | undefined;
  mode: PlayMode;
}

// A card record as a tracker fact: its art crop when the record has a card-data id.
export function factOfRecord(grpId: number, record: ArenaCardRecord): CardFact {
  const fact: CardFact = { grpId, name: record.name };
  const art = cardImageUrl(record.scryfallId, "art_crop");
  if (art) fact.imageUrl = art;
  if (record.typeLine !== undefined) fact.typeLine = record.typeLine;
  if (record.manaCost !== undefined) fact.manaCost = record.manaCost;
  if (record.cmc !== undefined) fact.cmc = record.cmc;
  if (record.isLand !== undefined) fact.isLand = record.isLand;
  return fact;
}

// The facts, reading the meta (candidates, the page's format) through `view` at each call.
export function arenaCardFacts(view: () => MetaView, seenCard: CardResolver = peekSeenCard): CardFacts {
  let memo: { meta: unknown; mode: PlayMode; candidates: readonly unknown[] } | null = null;
  const candidatesOf = (v: MetaView) => {
    if (!memo || memo.meta !== v.meta || memo.mode !== v.mode) memo = { meta: v.meta, mode: v.mode, candidates: inferenceCandidatesFromBundle(v.meta ?? null, v.mode) };
    return memo.candidates;
  };
  // Read again for every name asked for: the cache may know more of the cards at each draw.
  let context: { meta: unknown; mode: PlayMode; context: SlugContext } | null = null;
  const contextOf = (v: MetaView) => {
    if (!context || context.meta !== v.meta || context.mode !== v.mode) {
      context = { meta: v.meta, mode: v.mode, context: opponentContext(v.meta, v.mode, { resolve: seenCard, candidatesOf: () => candidatesOf(v) }) };
    }
    return context.context;
  };
  const lookup = async (ids: readonly number[]): Promise<CardLookup> => {
    const answer = await lookupArenaCards(ids, { full: true });
    const cards = new Map<number, CardFact>();
    for (const [id, r] of answer.records) cards.set(id, factOfRecord(id, r));
    return { cards, unavailable: answer.unavailable };
  };
  return {
    resolveArenaCards: async (ids) => (await lookup(ids)).cards,
    lookupArenaCards: lookup,
    warmCards: (ids) => resolveArenaMetaBatch(ids),
    cachedCard(id) {
      const entry = peekArenaMeta(id);
      if (!entry || entry.name === "") return undefined;
      const fact: CardFact = { grpId: id, name: entry.name, typeLine: entry.typeLine, isLand: entry.isLand };
      if (entry.artUrl) fact.imageUrl = entry.artUrl;
      return fact;
    },
    settledCard: (id) => peekArenaMeta(id) !== undefined,
    decklistText: (main, side, cards) => trackedListText(main, side, cards),
    opponentName: (match: TrackedMatch) => opponentName(match, contextOf(view())) ?? null,
  };
}
