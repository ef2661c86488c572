// The meta pages' record against an archetype, from the local match history: each decided match's
// opponent is named against the lists of its own format (its event's Standard or Pioneer, the featured
// board for an event of no known format), and counts on that format's board alone.
import { archetypeRecords, seenCardIds } from "../../archetypes";
import { peekSeenCard, resolveArenaMetaBatch } from "../../cards/arena";
import { inferenceCandidatesFromBundle } from "../../meta/metaModel";
import type { AppState } from "../../store/types";
import type { CardResolver } from "../../archetypes";
import type { MetaBundle } from "../../meta/bundleTypes";
import type { TrackedMatch } from "../../tracker/types";
import { archetypeRecordsChanged, setArchetypeRecordSource, type ArchetypeRecord, type RecordQuery } from "../decks/records";
import { ROW_INFER_OPTIONS } from "./cardFactsSource";
import { fallbackMetaFormat, matchMetaFormat } from "./matchFormat";

type Board = Map<string, ArchetypeRecord>;

interface Cache {
  matches: readonly TrackedMatch[];
  meta: AppState["meta"];
  boards: Map<string, Board>;
}

export interface TrackedRecordOptions {
  resolve?: CardResolver;
  candidatesOf?: (meta: MetaBundle | null, mode: "bo1" | "bo3") => readonly unknown[];
  warm?: (ids: number[]) => Promise<unknown>;
  changed?: () => void;
}

type SourceState = Pick<AppState, "meta" | "trackerMatches">;

// The records of every archetype of one board, by archetype name in lower case.
function boardRecords(state: SourceState, formatId: string, mode: string, options: Required<TrackedRecordOptions>): Board {
  const meta = state.meta ?? null;
  const fallback = fallbackMetaFormat(meta);
  const onBoard = state.trackerMatches.filter((m) => matchMetaFormat(m, fallback) === formatId);
  const board: Board = new Map();
  if (onBoard.length === 0) return board;
  const candidates = options.candidatesOf(meta, mode === "bo3" ? "bo3" : "bo1");
  const rows = archetypeRecords(onBoard, options.resolve, candidates, {
    ...ROW_INFER_OPTIONS,
    formatOf: (m) => matchMetaFormat(m, fallback) ?? null,
  });
  for (const row of rows) board.set(row.archetype.trim().toLowerCase(), { wins: row.wins, losses: row.losses });
  return board;
}

// A record source over the store's matches and meta, computed once per board until either changes.
// A new history warms the names of the cards its opponents showed, and the records follow them.
export function createTrackedRecordSource(
  given: TrackedRecordOptions = {},
): (state: SourceState, query: RecordQuery) => ArchetypeRecord | null {
  const options: Required<TrackedRecordOptions> = {
    resolve: given.resolve ?? peekSeenCard,
    candidatesOf: given.candidatesOf ?? inferenceCandidatesFromBundle,
    warm: given.warm ?? resolveArenaMetaBatch,
    changed: given.changed ?? archetypeRecordsChanged,
  };
  let cache: Cache | undefined;
  let warmedFor: readonly TrackedMatch[] | undefined;
  return (state, query) => {
    const matches = Array.isArray(state.trackerMatches) ? state.trackerMatches : [];
    if (matches.length === 0) return null;
    if (warmedFor !== matches) {
      warmedFor = matches;
      const seen = seenCardIds(matches);
      if (seen.length > 0) {
        void options.warm(seen)
          .catch(() => undefined)
          .then(() => {
            if (warmedFor !== matches) return;
            cache = undefined;
            options.changed();
          });
      }
    }
    if (!cache || cache.matches !== matches || cache.meta !== state.meta) cache = { matches, meta: state.meta, boards: new Map() };
    const key = `${query.formatId}\u0000${query.mode}`;
    let board = cache.boards.get(key);
    if (!board) {
      board = boardRecords({ meta: state.meta, trackerMatches: matches }, query.formatId, query.mode, options);
      cache.boards.set(key, board);
    }
    return board.get(query.archetype.trim().toLowerCase()) ?? null;
  };
}

// Registers the history's records with the meta pages; calling it again changes nothing.
let installed = false;
export function installTrackedRecordSource(): void {
  if (installed) return;
  installed = true;
  setArchetypeRecordSource(createTrackedRecordSource());
}
