// One sync of the local history with the account (12 s after the window is ready, 5 s after the last
// recorded match of a burst, and when sharing is switched on), and the reads the other views use.
import { opponentArchetype, type OpponentArchetype, type SlugContext } from "../archetypes/matchSlugs";
import { peekSeenCard, resolveArenaMetaBatch } from "../cards/arena";
import { inferenceCandidatesFromBundle } from "../meta/metaModel";
import type { MetaBundle } from "../meta/bundleTypes";
import { readMatchupTags } from "../tracker/localTables";
import type { TrackedMatch } from "../tracker/types";
import { pendingDeletes } from "./marks";
import { backupIdOf } from "./backupRows";
import { sharedFormatOf } from "./sharedRows";
import {
  backupMatches,
  deleteBackupMatches,
  fetchBackupMatches,
  fetchCloudDecks,
  signedInUserId,
  uploadDecks,
  uploadNewMatches,
  type CloudDeck,
  type UploadResult,
} from "./sync";

const CARD_WORKERS = 2;

export interface SyncSource {
  // The tracker's own history on this machine (never the restored matches).
  local: readonly TrackedMatch[];
  meta: MetaBundle | null | undefined;
}

// How the opponent's archetype of a match is read for its shared row, as the Matchups page reads it:
// the player's own tag for that opponent, else what the cards seen say against the lists of the
// match's best-of, when sure enough.
export function opponentReader(bo1: readonly unknown[], bo3: readonly unknown[]): (match: TrackedMatch) => OpponentArchetype | undefined {
  const tags = readMatchupTags();
  const context = (candidates: readonly unknown[]): SlugContext => ({ formatOf: sharedFormatOf, tags, resolve: peekSeenCard, candidates });
  const one = context(bo1);
  const three = context(bo3);
  return (match) => opponentArchetype(match, match.bestOf >= 3 ? three : one);
}

export async function syncMatchesNow(source: SyncSource): Promise<UploadResult> {
  const empty = { attempted: 0, uploaded: 0, skipped: 0 };
  try {
    const matches = source.local;
    if (matches.length === 0) return empty;
    // Deletions the account has not confirmed yet go first.
    const userId = await signedInUserId();
    if (userId) {
      const waiting = pendingDeletes(userId);
      if (waiting.length > 0) await deleteBackupMatches(waiting);
    }
    const seen = [...new Set(matches.flatMap((m) => m.opponentSeen ?? []))];
    await resolveArenaMetaBatch(seen, CARD_WORKERS);
    const bo1 = inferenceCandidatesFromBundle(source.meta ?? null, "bo1");
    const bo3 = inferenceCandidatesFromBundle(source.meta ?? null, "bo3");
    const decks = [...bo1, ...bo3];
    const result = await uploadNewMatches({ matches, decks, oppArchetypeFor: opponentReader(bo1, bo3) });
    void uploadDecks({ matches, decks });
    void backupMatches({ matches });
    return result;
  } catch {
    return empty;
  }
}

// The saved decks (empty on any failure).
export async function cloudDecksNow(): Promise<CloudDeck[]> {
  try {
    return await fetchCloudDecks();
  } catch {
    return [];
  }
}

// The backed-up matches this machine may show again: without those whose deletion is still waiting
// (by id or by backup id). Empty on any failure.
export async function restoreMatchesNow(): Promise<TrackedMatch[]> {
  try {
    const [restored, userId] = await Promise.all([fetchBackupMatches(), signedInUserId()]);
    if (!userId) return [];
    const waiting = pendingDeletes(userId);
    if (waiting.length === 0) return restored;
    const hidden = new Set([...waiting, ...waiting.map((id) => backupIdOf(userId, id))]);
    return restored.filter((m) => !hidden.has(m.matchId));
  } catch {
    return [];
  }
}
