// The meta pages' record against an archetype, from the local match history: each match's opponent is
// named as every page names it (`opponentContext`: the lists of the match's own format and of the
// store's mode, the featured board for an event of no known format), and counts on that format's
// board alone, with how many of its matches were named by a guess.
import { seenCardIds } from "../../archetypes";
import { peekSeenCard, resolveArenaMetaBatch } from "../../cards/arena";
import { inferenceCandidatesFromBundle } from "../../meta/metaModel";
import type { AppState } from "../../store";
import type { CardResolver } from "../../archetypes";
import type { MetaBundle, PlayMode } from "../../meta/bundleTypes";
import type { TrackedMatch } from "../../tracker/types";
import { archetypeRecordsChanged, setArchetypeRecordSource, type ArchetypeRecord, type RecordQuery } from "../decks/records";
import { readMatchupTags } from "../../tracker/localTables";
import { findRowForArchetype, personalRows, type PersonalRow } from "../matchups/matchupsModel";
import { opponentContext } from "../../archetypes/opponentContext";
import { fallbackMetaFormat, matchMetaFormat } from "../../meta/matchFormat";

type Board = PersonalRow[];

interface Cache {
  matches: readonly TrackedMatch[];
  meta: AppState["meta"];
  mode: PlayMode;
  boards: Map<string, Board>;
}

export interface TrackedRecordOptions {
  resolve?: CardResolver;
  candidatesOf?: (meta: MetaBundle | null, mode: PlayMode) => readonly unknown[];
  warm?: (ids: number[]) => Promise<unknown>;
  changed?: () => void;
  tags?: () => ReadonlyMap<string, string>;
}

type SourceState = Pick<AppState, "meta" | "trackerMatches" | "mode">;

// The player's rows of one board: the opponent archetypes of the matches of that format, as the
// Matchups page counts them (a note's tag first, else the deck the seen cards name among the format's
// lists, else their colours), so a deck's chip and the Matchups row it opens show one record.
function boardRows(state: SourceState, formatId: string, options: Required<TrackedRecordOptions>): Board {
  const meta = state.meta ?? null;
  const fallback = fallbackMetaFormat(meta);
  const onBoard = state.trackerMatches.filter((m) => matchMetaFormat(m, fallback) === formatId);
  if (onBoard.length === 0) return [];
  const context = opponentContext(meta, state.mode, { resolve: options.resolve, tags: options.tags(), candidatesOf: options.candidatesOf });
  return personalRows(onBoard, context);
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
    tags: given.tags ?? readMatchupTags,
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
    if (!cache || cache.matches !== matches || cache.meta !== state.meta || cache.mode !== state.mode) {
      cache = { matches, meta: state.meta, mode: state.mode, boards: new Map() };
    }
    let board = cache.boards.get(query.formatId);
    if (!board) {
      board = boardRows({ meta: state.meta, trackerMatches: matches, mode: state.mode }, query.formatId, options);
      cache.boards.set(query.formatId, board);
    }
    const row = findRowForArchetype(board, query.formatId, query.archetype.trim());
    return row ? { wins: row.wins, losses: row.losses, games: row.games, guessed: row.guessed } : null;
  };
}

// Registers the history's records with the meta pages; calling it again changes nothing.
let installed = false;
export function installTrackedRecordSource(): void {
  if (installed) return;
  installed = true;
  setArchetypeRecordSource(createTrackedRecordSource());
}
