// Archetype inference for the pages: name keys, inference (also by a match's format) and the records
// against inferred archetypes.
export { cardNameKey } from "./nameKey";
export { archetypePlan, colourName } from "./colours";
export type { CandidateCard, CandidateDeck } from "./candidates";
export type { CardResolver, SeenCard } from "./seenCards";
export {
  candidatesForFormat,
  inferArchetype,
  inferArchetypeForFormat,
  inferFallbackOnly,
  META_FORMATS,
  scoreMargin,
  type ArchetypeGuess,
  type InferOptions,
} from "./infer";
export {
  archetypeRecords,
  archetypeSplits,
  seenCardIds,
  type Accumulator,
  type ArchetypeRecord,
  type ArchetypeSplit,
  type RecordOptions,
} from "./records";
