// One sync of the local history with the account (12 s after the window is ready, 5 s after the last
// recorded match of a burst, and when sharing is switched on), and the reads the other views use.
import { inferArchetypeForFormat } from "../archetypes";
import { peekSeenCard, resolveArenaMetaBatch } from "../cards/arena";
import { trackedFormatOf } from "../meta/eventFormat";
import { inferenceCandidatesFromBundle } from "../meta/metaModel";
import type { MetaBundle } from "../meta/bundleTypes";
import { matchupTagFor } from "../tracker/localTables";
import type { TrackedMatch } from "../tracker/types";
import { pendingDeletes } from "./marks";
import { backupIdOf } from "./backupRows";
import type { ArchetypeSource, OpponentRead } from "./sharedRows";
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

export const OPPONENT_MIN_CONFIDENCE = 0.5;
const CARD_WORKERS = 2;

export interface SyncSource {
  // The tracker's own history on this machine (never the restored matches).
  local: readonly TrackedMatch[];
  meta: MetaBundle | null | undefined;
}

// How the opponent's archetype of a match is read for its shared row: the player's own tag for that
// opponent, else what the cards seen say against the lists of the match's best-of, when sure enough.
export function opponentReader(bo1: readonly unknown[], bo3: readonly unknown[]): (match: TrackedMatch) => OpponentRead | null {
  return (match) => {
    const tag = matchupTagFor(match.opponentName);
    if (tag) return { archetype: tag, confidence: 1 };
    const candidates = match.bestOf >= 3 ? bo3 : bo1;
    if (!Array.isArray(match.opponentSeen) || match.opponentSeen.length === 0 || candidates.length === 0) return null;
    const guess = inferArchetypeForFormat(match.opponentSeen, peekSeenCard, candidates, trackedFormatOf(match.eventId) ?? null, {
      minConfidence: OPPONENT_MIN_CONFIDENCE,
      basicLandTypes: match.opponentBasics,
    });
    return guess ? { archetype: guess.archetype, confidence: guess.confidence } : null;
  };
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
    const decks = [...bo1, ...bo3] as unknown as ArchetypeSource[];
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
