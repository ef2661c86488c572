// The rank-up moment of a new match against the matches known before it.
import { parseRank, rankLabel, scoreLabel } from "./rank";
import { seasonKey } from "./time";
import type { TrackedMatch } from "./types";

export interface RankUpMoment {
  from: string;
  to: string;
  fromScore: number;
  toScore: number;
}

// Whether two matches were played in the same ranked season: the same season number when both carry
// one, else the same local month.
function sameSeason(a: TrackedMatch, b: TrackedMatch): boolean {
  if (typeof a.seasonOrdinal === "number" && typeof b.seasonOrdinal === "number") return a.seasonOrdinal === b.seasonOrdinal;
  return seasonKey(a.endedAt) === seasonKey(b.endedAt);
}

// A moment when the new match's rank is at least half a step above the best rank of the earlier
// matches of its season; ranks reset each season, so an earlier season's peak never hides a climb.
export function rankUpFrom(next: TrackedMatch, earlier: readonly TrackedMatch[]): RankUpMoment | null {
  const now = parseRank(next.myRank);
  if (!now) return null;
  let best: number | null = null;
  for (const m of earlier) {
    if (!sameSeason(next, m)) continue;
    const r = parseRank(m.myRank);
    if (r && (best === null || r.score > best)) best = r.score;
  }
  if (best === null || now.score - best < 0.5) return null;
  return { from: scoreLabel(best), to: rankLabel(now), fromScore: best, toScore: now.score };
}
