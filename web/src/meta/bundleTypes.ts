// The meta bundle as the pages read it, after the reader has dropped what it could not use.
import type { ColourLetter } from "../shared/colours";

export type PlayMode = "bo1" | "bo3";
export type TrackedFormatId = "standard" | "pioneer";

export interface DeckCard {
  count: number;
  name: string;
  scryfallId?: string;
  cmc?: number;
  type?: string;
  land?: boolean;
  layout?: string;
}

export interface Matchup {
  vs: string;
  favor: "favored" | "even" | "unfavored";
  notes: string;
}

export interface SideboardGuideEntry {
  vs: string;
  in: string[];
  out: string[];
  notes: string;
}

export interface DeckSource {
  name: string;
  url: string;
}

export interface DeckEntry {
  id: string;
  name: string;
  format: string;
  mode: string;
  rank?: number;
  tier?: number;
  colors: ColourLetter[];
  archetype: string;
  description: string;
  mainboard: DeckCard[];
  sideboard: DeckCard[];
  matchups: Matchup[];
  sideboardGuide: SideboardGuideEntry[];
  arenaImport?: string;
  sources: DeckSource[];
  metaShare?: number;
  keyCards?: string[];
  listQuality?: string;
  listNote?: string;
  listSource?: string;
  offMeta?: boolean;
  commander?: string;
}

export interface BoardRef {
  deckId: string;
}

export interface FormatEntry {
  id: string;
  name: string;
  featured: boolean;
  shortLabel: string;
  bo1DeckIds: string[];
  bo3DeckIds: string[];
  bo1?: BoardRef;
  bo3?: BoardRef;
  metaNotes: string;
}

export interface TopDeck {
  place: number;
  archetype: string;
  pilot?: string;
}

export interface Tournament {
  id: string;
  name: string;
  // As the source wrote it; `formatId` is the tracked format it names, if any.
  format: string;
  formatId: TrackedFormatId | null;
  platform: string;
  date: string;
  url: string;
  players?: number;
  topDecks: TopDeck[];
  notes: string;
  source: string;
}

// Decks by id in a table without a prototype: only ids the feed listed answer.
export type DeckTable = Record<string, DeckEntry>;

export interface MetaBundle {
  date: string;
  generatedAt?: string;
  version?: string;
  decksPerFormat: number;
  formats: FormatEntry[];
  decks: DeckTable;
  tournaments: Tournament[];
  sources: string[];
}

export interface HistoryPoint {
  date: string;
  format: string;
  mode: string;
  archetype: string;
  pct: number;
}

export interface MetaHistory {
  updated?: string;
  points: HistoryPoint[];
}
