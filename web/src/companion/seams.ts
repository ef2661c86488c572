// What the companion pages take from the card, meta, archetype and match-record services. Each seam is
// an interface of its own with a default that knows nothing (no card meta, no guess, no records), so
// the pages draw what they have; `connectCompanionSeams` puts the real services in place at start-up.
import type { TrackedGame } from "../tracker/types";

// What is known of one game card id.
export interface CardMeta {
  name: string;
  typeLine: string;
  isLand: boolean;
  artUrl?: string;
  cmc?: number;
  manaCost?: string;
}

export interface CardMetaSeam {
  // The meta of a game card id, or undefined while it is not known.
  metaOf(grpId: number): CardMeta | undefined;
  // Looks up the ids whose meta is missing; resolves when the lookup finished (or failed).
  resolve(ids: readonly number[]): Promise<void>;
}

// One row of the archetype splits over a deck's matches.
export interface ArchetypeSplitRow {
  archetype: string;
  wins: number;
  losses: number;
  games?: number;
  rate?: number | null;
  // Of the decided matches, those whose opponent was named by a guess.
  guessed?: number;
}

export interface GuessInput {
  seen: readonly number[];
  basics: readonly string[];
  eventId: string;
  bestOf: number;
  // The last good meta copy as stored, or undefined when there is none.
  meta: unknown;
}

export interface OverlayGuess {
  archetype: string;
  confidence?: number;
}

export interface GuessSeam {
  // True for queues of a format whose metagame is not tracked (no guess is attempted there).
  isUntrackedFormat(eventId: string): boolean;
  // The stored last good meta copy, undefined when missing or unusable (no guess is made then).
  lastGoodMeta(): unknown;
  // The archetype the seen cards read like, or null.
  guess(input: GuessInput): OverlayGuess | null;
  // Wins and losses against each opponent archetype over the given matches, each opponent named as the
  // main window's pages name it.
  archetypeSplits(matches: readonly HistoryMatch[]): ArchetypeSplitRow[];
}

// The fields of a recorded match that the companion pages read.
export interface HistoryMatch {
  matchId: string;
  startedAt: number;
  endedAt: number;
  eventId: string;
  // Present when the history line is a whole match record.
  bestOf?: number;
  myTeamId?: number;
  games?: TrackedGame[];
  result: string;
  deckId?: string;
  deckName?: string;
  deckHash?: string;
  myRank?: string;
  // Whose matchup note may name their deck.
  opponentName?: string;
  seasonOrdinal?: number;
  opponentSeen?: number[];
  opponentBasics?: string[];
}

export interface Period {
  from: number;
  to: number;
}

export type QueueKind = "ranked" | "unranked" | "unknown";

export interface RecordsSeam {
  // The key that groups matches by deck, undefined when it cannot be told.
  deckKey(match: { deckId?: string; deckName?: string; deckHash?: string }): string | undefined;
  // The season key (local calendar month) of a time stamp.
  seasonKey(ms: number): string | undefined;
  // The play session that ends with the newest match, undefined when there is none.
  sessionPeriod(matches: readonly HistoryMatch[], now: number): Period | undefined;
  // The score of a rank text on the one ladder, undefined when it does not parse.
  rankScore(text: string | undefined): number | undefined;
  // The label of a ladder score.
  scoreLabel(score: number): string;
  // The axis label of a Mythic score for an axis of the given span.
  mythicAxisLabel(score: number, span: number): string;
  // The vertical range of a chart of ladder scores.
  axisRange(scores: readonly number[]): { low: number; high: number };
  isRankedQueue(eventId: string): boolean;
  queueKind(eventId: string): QueueKind;
  queueLabel(eventId: string): string;
}

const noCards: CardMetaSeam = {
  metaOf: () => undefined,
  resolve: async () => undefined,
};

const noGuess: GuessSeam = {
  isUntrackedFormat: () => false,
  lastGoodMeta: () => undefined,
  guess: () => null,
  archetypeSplits: () => [],
};

const noRecords: RecordsSeam = {
  deckKey: () => undefined,
  seasonKey: () => undefined,
  sessionPeriod: () => undefined,
  rankScore: () => undefined,
  scoreLabel: (score) => String(Math.round(score * 100) / 100),
  mythicAxisLabel: (score) => `${Math.round((score - 20) * 100)}%`,
  axisRange: (scores) => (scores.length === 0 ? { low: 0, high: 1 } : { low: Math.min(...scores), high: Math.max(...scores) }),
  isRankedQueue: () => false,
  queueKind: () => "unknown",
  queueLabel: (eventId) => eventId,
};

export interface CompanionSeams {
  cards: CardMetaSeam;
  guess: GuessSeam;
  records: RecordsSeam;
}

const seams: CompanionSeams = { cards: noCards, guess: noGuess, records: noRecords };

// The services the companion pages use now.
export function companionSeams(): Readonly<CompanionSeams> {
  return seams;
}

// Puts services in place of the defaults; a member left out keeps what it had. Answers a function that
// restores the previous ones.
export function connectCompanionSeams(next: { cards?: Partial<CardMetaSeam>; guess?: Partial<GuessSeam>; records?: Partial<RecordsSeam> }): () => void {
  const before = { cards: seams.cards, guess: seams.guess, records: seams.records };
  if (next.cards) seams.cards = { ...seams.cards, ...next.cards };
  if (next.guess) seams.guess = { ...seams.guess, ...next.guess };
  if (next.records) seams.records = { ...seams.records, ...next.records };
  return () => {
    seams.cards = before.cards;
    seams.guess = before.guess;
    seams.records = before.records;
  };
}
