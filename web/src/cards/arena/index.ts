// Card facts by game card id for the pages: the metadata cache (inference, art rows), the record
// cache (decklists and their text), the site's card-name table and the card-data service's pace.
export {
  arenaMetaCache,
  createArenaMetaCache,
  peekArenaMeta,
  peekSeenCard,
  resolveArenaMeta,
  resolveArenaMetaBatch,
  type ArenaMetaEntry,
  type SeenCardFacts,
} from "./arenaMeta";
export {
  arenaCardsCache,
  cardNameOrPlaceholder,
  createArenaCardsCache,
  lookupArenaCards,
  peekArenaCards,
  resolveArenaCardNames,
  resolveArenaCards,
  unnamedCardIds,
  type ArenaCardRecord,
  type ArenaCardsLookup,
  type ResolveCardsOptions,
} from "./arenaCards";
export { loadArenaNameTable, type ArenaNameEntry, type ArenaNameTable } from "./nameTable";
export { cardPacer, createCardPacer, pacedCardFetch, type CardPacer } from "./pacer";
