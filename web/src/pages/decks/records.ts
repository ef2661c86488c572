// The user's record against a deck's archetype. The tracker's pages answer it once they join the
// program (they register a source here); until then every deck has no record.
import { useAppStore } from "../../store";

export interface ArchetypeRecord {
  wins: number;
  losses: number;
}

export interface RecordQuery {
  formatId: string;
  mode: string;
  archetype: string;
}

// Answers the record for an archetype, reading whatever it needs from the store state it is given.
export type ArchetypeRecordSource = (state: unknown, query: RecordQuery) => ArchetypeRecord | null | undefined;

let source: ArchetypeRecordSource | null = null;

// Registers (or, with null, removes) the source of the records.
export function setArchetypeRecordSource(next: ArchetypeRecordSource | null): void {
  source = next;
}

// The record shown for a deck: only one with wins + losses above 0.
export function archetypeRecord(state: unknown, query: RecordQuery): ArchetypeRecord | null {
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
  // Subscribing to the matches re-renders the board when a match is recorded.
  useAppStore((s) => (s as { trackerMatches?: unknown }).trackerMatches);
  return (archetype) => (formatId ? archetypeRecord(useAppStore.getState(), { formatId, mode, archetype }) : null);
}
