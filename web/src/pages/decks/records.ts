// The user's record against a deck's archetype. The tracker side registers the source at start-up;
// until it does every deck has no record.
import { useSyncExternalStore } from "react";
import { useAppStore } from "../../store";
import type { AppState } from "../../store";

export interface ArchetypeRecord {
  wins: number;
  losses: number;
  // The matches counted (draws too) and, of them, those whose opponent was named by a guess; a record
  // with guesses is marked as its Matchups row is.
  games?: number;
  guessed?: number;
}

export interface RecordQuery {
  formatId: string;
  mode: string;
  archetype: string;
}

// Answers the record for an archetype, reading whatever it needs from the store state it is given.
export type ArchetypeRecordSource = (state: AppState, query: RecordQuery) => ArchetypeRecord | null | undefined;

let source: ArchetypeRecordSource | null = null;
let version = 0;
const listeners = new Set<() => void>();

// Registers (or, with null, removes) the source of the records; shown records follow at once.
export function setArchetypeRecordSource(next: ArchetypeRecordSource | null): void {
  source = next;
  archetypeRecordsChanged();
}

// Tells the shown records that the source's answers changed without a store change (card names that
// arrived, for one).
export function archetypeRecordsChanged(): void {
  version += 1;
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// The record shown for a deck: only one with wins + losses above 0.
export function archetypeRecord(state: AppState, query: RecordQuery): ArchetypeRecord | null {
  if (!source) return null;
  try {
    const record = source(state, query);
    if (!record || !(record.wins + record.losses > 0)) return null;
    return record;
  } catch {
    return null;
  }
}

// A lookup of records for one format and mode that follows the tracked matches of the store.
export function useArchetypeRecords(formatId: string | undefined, mode: string): (archetype: string) => ArchetypeRecord | null {
  // Subscribing to the matches, the mode the opponents are read in (and the source's own changes)
  // re-renders the board when a match is recorded or the mode changes.
  useAppStore((s) => s.trackerMatches);
  useAppStore((s) => s.mode);
  useSyncExternalStore(subscribe, () => version);
  return (archetype) => (formatId ? archetypeRecord(useAppStore.getState(), { formatId, mode, archetype }) : null);
}
