// The decklist library export: one import-text file per deck Arena registered, every format but Limited.
import type { CardFact, CardLookup, DecklistText } from "./cardFacts";
import { NAMES_UNAVAILABLE } from "../decklists/resolvingText";
import type { DeckLists } from "./cloudHistory";
import { formatLabel, type EventFormat } from "../meta/eventFormat";
import type { DeckExport, TrackedMatch } from "./types";

export { writeDeckLibrary } from "../bridge/tracker";

export interface LibraryDeck {
  name: string;
  format: EventFormat | string;
  matches: readonly TrackedMatch[];
}

export interface DeckLibraryExport {
  entries: DeckExport[];
  missing: number;
  unresolved: number;
  // The card service could not be reached while the names were looked up.
  unavailable: boolean;
}

export interface DeckLibraryTools {
  resolve(ids: readonly number[]): Promise<CardLookup>;
  textOf(main: readonly number[], side: readonly number[], cards: ReadonlyMap<number, CardFact>): DecklistText;
}

function listsOf(deck: LibraryDeck, cloud: ReadonlyMap<string, DeckLists>): DeckLists | null {
  const local = deck.matches.find((m) => Array.isArray(m.deckMain) && m.deckMain.length > 0);
  if (local) return { main: local.deckMain!, side: local.deckSide ?? [] };
  for (const m of deck.matches) {
    const stored = typeof m.deckHash === "string" ? cloud.get(m.deckHash) : undefined;
    if (stored && stored.main.length > 0) return { main: stored.main, side: stored.side ?? [] };
  }
  return null;
}

// Builds the files of the library: decks without a stored list count as missing, decks whose text is
// empty or holds an unresolved card as unresolved; both are left out.
export async function buildDeckLibraryExport(
  decks: readonly LibraryDeck[],
  cloud: ReadonlyMap<string, DeckLists>,
  tools: DeckLibraryTools,
): Promise<DeckLibraryExport> {
  let missing = 0;
  const listed: { deck: LibraryDeck; lists: DeckLists }[] = [];
  for (const deck of decks) {
    if (deck.format === "limited") continue;
    const lists = listsOf(deck, cloud);
    if (lists) listed.push({ deck, lists });
    else missing += 1;
  }
  if (listed.length === 0) return { entries: [], missing, unresolved: 0, unavailable: false };
  const ids = new Set<number>();
  for (const { lists } of listed) for (const id of [...lists.main, ...lists.side]) ids.add(id);
  const { cards, unavailable } = await tools.resolve([...ids]);
  const entries: DeckExport[] = [];
  let unresolved = 0;
  for (const { deck, lists } of listed) {
    const built = tools.textOf(lists.main, lists.side, cards);
    if (built.text === "" || built.unresolved > 0) {
      unresolved += 1;
      continue;
    }
    entries.push({ name: deck.name, format: deck.format === "unknown" ? "" : formatLabel(deck.format), text: built.text });
  }
  return { entries, missing, unresolved, unavailable };
}

// The line shown after the library was written.
export function deckExportSummary(result: DeckLibraryExport, folder: string): string {
  const n = result.entries.length;
  let text = `Saved ${n} ${n === 1 ? "deck" : "decks"} to ${folder}`;
  if (result.unresolved > 0) {
    text += result.unavailable
      ? ` · ${result.unresolved} held back: ${NAMES_UNAVAILABLE.toLowerCase()}`
      : ` · ${result.unresolved} held back while card names load — try again in a minute`;
  }
  if (result.missing > 0) text += ` · ${result.missing} had no stored list (Arena's log rotated before we saw it)`;
  return text;
}

// The line shown when nothing could be written.
export function emptyLibraryMessage(result: DeckLibraryExport): string {
  if (result.unresolved === 0) return "No stored decklists yet. Play a match and Arena will register one.";
  return result.unavailable
    ? `${NAMES_UNAVAILABLE}, so no decklist could be written.`
    : "Still loading card names — try again in a minute.";
}
