// Deck summaries, the fresh-run view of a history, and the deck list's sorting.
import { eventFormat, type EventFormat } from "../../meta/eventFormat";
import { memoByText } from "../../tracker/memo";
import { deckKey, matchRecord, type MatchRecord } from "../../tracker/records";
import type { TrackedMatch } from "../../tracker/types";

export interface DeckSummary {
  key: string;
  name: string;
  matches: TrackedMatch[];
  runActive: boolean;
  lastPlayedAt: number;
  firstPlayedAt: number;
  format: EventFormat;
}

// The first match of a list (histories run newest first) that carries the deck's stored main list.
export function storedListMatch(matches: readonly TrackedMatch[]): TrackedMatch | undefined {
  return matches.find((m) => Array.isArray(m.deckMain) && m.deckMain.length > 0);
}

// The deck's stored main list from its newest match that has one, else none.
export function storedMainList(deck: Pick<DeckSummary, "matches">): number[] {
  return storedListMatch(deck.matches)?.deckMain ?? [];
}

// Event ids repeat across a whole history; each is read once.
export const eventFormatOf = memoByText((id) => eventFormat(id));

// One summary per deck key, in order of first appearance in the list (newest first).
export function deckSummaries(matches: readonly TrackedMatch[], runs: ReadonlyMap<string, number>): DeckSummary[] {
  const byKey = new Map<string, DeckSummary & { formatAt: number }>();
  for (const m of matches) {
    const key = deckKey(m);
    let d = byKey.get(key);
    if (!d) {
      d = {
        key,
        name: "",
        matches: [],
        runActive: runs.has(key),
        lastPlayedAt: m.endedAt,
        firstPlayedAt: m.endedAt,
        format: "unknown",
        formatAt: -Infinity,
      };
      byKey.set(key, d);
    }
    d.matches.push(m);
    if (d.name === "" && typeof m.deckName === "string" && m.deckName !== "") d.name = m.deckName;
    if (m.endedAt > d.lastPlayedAt) d.lastPlayedAt = m.endedAt;
    if (m.endedAt < d.firstPlayedAt) d.firstPlayedAt = m.endedAt;
    const format = eventFormatOf(String(m.eventId ?? ""));
    if (format !== "unknown" && m.endedAt > d.formatAt) {
      d.format = format;
      d.formatAt = m.endedAt;
    }
  }
  return [...byKey.values()].map(({ formatAt: _f, ...d }) => ({ ...d, name: d.name === "" ? "Unknown deck" : d.name }));
}

const records = new WeakMap<readonly TrackedMatch[], MatchRecord>();

// The record of a summary's matches, counted once per list: the deck list, its sorting and the
// arsenal all read it on every draw, and a long history holds thousands of matches per deck.
export function summaryRecord(deck: Pick<DeckSummary, "matches">): MatchRecord {
  let r = records.get(deck.matches);
  if (!r) records.set(deck.matches, (r = matchRecord(deck.matches)));
  return r;
}

// An empty summary of a deck whose fresh run shows no match yet, so it stays listed and its run can end.
export function runOnlySummary(key: string, all: readonly TrackedMatch[]): DeckSummary {
  const named = all.find((m) => deckKey(m) === key && typeof m.deckName === "string" && m.deckName !== "");
  return { key, name: named?.deckName ?? "Unknown deck", matches: [], runActive: true, lastPlayedAt: 0, firstPlayedAt: 0, format: "unknown" };
}

// The matches at or after their deck's fresh-run start, and how many were hidden.
export function runVisible(matches: readonly TrackedMatch[], runs: ReadonlyMap<string, number>): { visible: TrackedMatch[]; hidden: number } {
  if (runs.size === 0) return { visible: matches as TrackedMatch[], hidden: 0 };
  const visible = matches.filter((m) => m.endedAt >= (runs.get(deckKey(m)) ?? 0));
  return { visible, hidden: matches.length - visible.length };
}

export type DeckSortColumn = "name" | "rate" | "matches" | "last" | "first";
export type SortDirection = "asc" | "desc";

export const DEFAULT_DECK_DIRECTION: Record<DeckSortColumn, SortDirection> = {
  name: "asc",
  rate: "desc",
  matches: "desc",
  last: "desc",
  first: "asc",
};

// The next sort after a click on a column header: the active column reverses, another starts with
// its default direction.
export function nextSort<C extends string>(
  current: { column: C; direction: SortDirection },
  column: C,
  defaults: Record<C, SortDirection>,
): { column: C; direction: SortDirection } {
  if (current.column === column) return { column, direction: current.direction === "asc" ? "desc" : "asc" };
  return { column, direction: defaults[column] };
}

const collator = new Intl.Collator(undefined, { sensitivity: "base" });

// The deck list in the chosen order. Ties fall to last played (newest first), or to the match count
// for the two time columns; decks without decided matches stay last when sorting by record.
export function sortDecks(decks: readonly DeckSummary[], column: DeckSortColumn, direction: SortDirection): DeckSummary[] {
  const sign = direction === "asc" ? 1 : -1;
  const rates = new Map(decks.map((d) => [d, summaryRecord(d).rate]));
  const byLast = (a: DeckSummary, b: DeckSummary) => b.lastPlayedAt - a.lastPlayedAt;
  return [...decks].sort((a, b) => {
    switch (column) {
      case "name":
        return sign * collator.compare(a.name, b.name) || byLast(a, b);
      case "matches":
        return sign * (a.matches.length - b.matches.length) || byLast(a, b);
      case "last":
        return sign * (a.lastPlayedAt - b.lastPlayedAt) || b.matches.length - a.matches.length;
      case "first":
        return sign * (a.firstPlayedAt - b.firstPlayedAt) || b.matches.length - a.matches.length;
      case "rate": {
        const ra = rates.get(a) ?? null;
        const rb = rates.get(b) ?? null;
        if (ra === null || rb === null) return ra === rb ? byLast(a, b) : ra === null ? 1 : -1;
        return sign * (ra - rb) || byLast(a, b);
      }
    }
  });
}
