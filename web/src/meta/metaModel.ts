// The meta model: which decks form a board, which decks are candidates for archetype inference, and
// the bundle as the pages see it. Pure functions; nothing here touches storage or the network.
import type { DeckEntry, DeckTable, FormatEntry, MetaBundle, PlayMode } from "./bundleTypes";
import { DEFAULT_DECKS_PER_FORMAT } from "./bundleReader";
import { emptyTable } from "./fields";

export const BOARD_SIZE = 8;

// Source names a description may credit ("… on MTGGoldfish"); the credit is dropped on read. Longer
// names stand first so "MTGGoldfish" is not read as "MTG" + "Goldfish".
export const DESCRIPTION_SOURCE_NAMES: readonly string[] = [
  "MTGGoldfish",
  "MTGO",
  "Goldfish",
  "Scryfall",
  "Melee",
  "untapped.gg",
  "magic.gg",
];

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

const SOURCE_CREDIT = new RegExp(`\\s*\\bon\\s(?:${DESCRIPTION_SOURCE_NAMES.map(escapeRegExp).join("|")})\\b`, "gi");
const REPRESENTATIVE_TAIL = /\s*\brepresentative\b[\s\S]*$/i;

// A deck description as the pages show it: no "Representative …" tail, no source credits, single
// blanks, no blank before ".", "," or ")", and a closing full stop.
export function cleanDeckDescription(description: string): string {
  if (!description) return "";
  let out = description.replace(REPRESENTATIVE_TAIL, "");
  out = out.replace(SOURCE_CREDIT, "");
  out = out.replace(/\s{2,}/g, " ");
  out = out.replace(/\s+([.,)])/g, "$1");
  out = out.trim();
  if (out !== "" && !/[.!?]$/.test(out)) out += ".";
  return out;
}

// The deck stored under an id, looking at the table's own entries only.
export function deckById(decks: DeckTable | undefined, id: string | null | undefined): DeckEntry | undefined {
  if (!decks || typeof id !== "string") return undefined;
  return Object.prototype.hasOwnProperty.call(decks, id) ? decks[id] : undefined;
}

function boardIds(format: FormatEntry, mode: PlayMode): string[] {
  const ids = mode === "bo1" ? format.bo1DeckIds : format.bo3DeckIds;
  if (ids.length > 0) return ids;
  const single = (mode === "bo1" ? format.bo1 : format.bo3)?.deckId;
  return single ? [single] : [];
}

function normalizeFormat(format: FormatEntry): FormatEntry {
  const bo1DeckIds = boardIds(format, "bo1");
  const bo3DeckIds = boardIds(format, "bo3");
  return {
    ...format,
    bo1DeckIds,
    bo3DeckIds,
    bo1: { deckId: bo1DeckIds[0] ?? "" },
    bo3: { deckId: bo3DeckIds[0] ?? "" },
  };
}

function normalizeDeck(deck: DeckEntry): DeckEntry {
  // Left out by destructuring, not deleted: a deleted key would put every deck object in V8's slow
  // dictionary mode.
  const { listNote: _note, ...rest } = deck;
  return { ...rest, description: cleanDeckDescription(deck.description), sources: [] };
}

// The bundle as the pages read it: every format's id lists filled from the single-deck form when
// empty, the single-deck forms set from the lists, descriptions cleaned, producer notes and source
// lists dropped, `decksPerFormat` 8 unless given.
export function normalizeMetaBundle(bundle: MetaBundle): MetaBundle {
  const decks = emptyTable<DeckEntry>();
  for (const id of Object.keys(bundle.decks)) decks[id] = normalizeDeck(bundle.decks[id]);
  return {
    ...bundle,
    decksPerFormat: bundle.decksPerFormat > 0 ? bundle.decksPerFormat : DEFAULT_DECKS_PER_FORMAT,
    formats: bundle.formats.map(normalizeFormat),
    decks,
  };
}

// The ids of a board: the first 8 of the mode's list, else the single-deck form, else none. Any mode
// other than "bo1" reads the best-of-three board.
export function deckIdsForMode(format: FormatEntry, mode: string): string[] {
  return boardIds(format, mode === "bo1" ? "bo1" : "bo3").slice(0, BOARD_SIZE);
}

// The board: the decks of the board's ids in order; ids that name no deck are skipped.
export function decksForMode(format: FormatEntry, mode: string, decks: DeckTable): DeckEntry[] {
  const out: DeckEntry[] = [];
  for (const id of deckIdsForMode(format, mode)) {
    const deck = deckById(decks, id);
    if (deck) out.push(deck);
  }
  return out;
}

// The first deck of the board, or undefined for an empty board.
export function topDeckForMode(format: FormatEntry, mode: string, decks: DeckTable): DeckEntry | undefined {
  return decksForMode(format, mode, decks)[0];
}

class DeckCollector {
  readonly decks: DeckEntry[] = [];
  private readonly seen = new Set<string>();
  add(deck: DeckEntry): void {
    if (this.seen.has(deck.id)) return;
    this.seen.add(deck.id);
    this.decks.push(deck);
  }
  addAll(decks: Iterable<DeckEntry>): void {
    for (const deck of decks) this.add(deck);
  }
}

function decksOfFormat(formatId: string, decks: DeckTable): DeckEntry[] {
  return Object.values(decks).filter((deck) => deck.format === formatId);
}

// The bo1 board, the bo3 board, then every other deck of the format in table order; each deck once.
export function allDecksForFormat(format: FormatEntry, decks: DeckTable): DeckEntry[] {
  const out = new DeckCollector();
  out.addAll(decksForMode(format, "bo1", decks));
  out.addAll(decksForMode(format, "bo3", decks));
  out.addAll(decksOfFormat(format.id, decks));
  return out.decks;
}

export interface InferenceOptions {
  format?: FormatEntry;
  mode?: PlayMode;
  bothModes?: boolean;
}

// Decks to match an opponent against, best guesses first: with a format, its board for the mode, then
// (with both modes) the other mode's board, then every deck of the format; without one, every deck.
export function inferenceCandidates(decks: DeckTable, options: InferenceOptions = {}): DeckEntry[] {
  const { format, mode = "bo1", bothModes = true } = options;
  if (!format) return Object.values(decks);
  const out = new DeckCollector();
  out.addAll(decksForMode(format, mode, decks));
  if (bothModes) out.addAll(decksForMode(format, mode === "bo1" ? "bo3" : "bo1", decks));
  out.addAll(decksOfFormat(format.id, decks));
  return out.decks;
}

// The candidates of every format of the bundle in order, each deck once; every deck of the bundle
// when that leaves none; none without a bundle.
export function inferenceCandidatesFromBundle(bundle: MetaBundle | null | undefined, mode: PlayMode = "bo1"): DeckEntry[] {
  if (!bundle) return [];
  const out = new DeckCollector();
  for (const format of bundle.formats) out.addAll(inferenceCandidates(bundle.decks, { format, mode }));
  return out.decks.length > 0 ? out.decks : Object.values(bundle.decks);
}

// The format shown when the user has made no choice: the first featured one, else the first.
export function defaultFormat(bundle: MetaBundle): FormatEntry | undefined {
  return bundle.formats.find((f) => f.featured) ?? bundle.formats[0];
}
