// The rank-up moment of a new match against the matches known before it.
import { parseRank, rankLabel, scoreLabel } from "./rank";
import { seasonKey, seasonKeyReader } from "./time";
import type { TrackedMatch } from "./types";

export interface RankUpMoment {
  from: string;
  to: string;
  fromScore: number;
  toScore: number;
}

// A moment when the new match's rank is at least half a step above the best rank of the earlier
// matches of its season; ranks reset each season, so an earlier season's peak never hides a climb.
export function rankUpFrom(next: TrackedMatch, earlier: readonly TrackedMatch[]): RankUpMoment | null {
  const now = parseRank(next.myRank);
  if (!now) return null;
  let best: number | null = null;
  // The same ranked season: the same season number when both carry one, else the same local month.
  // The months are read for a pass over a long history, the new match's once.
  const read = seasonKeyReader();
  let month: string | null = null;
  for (const m of earlier) {
    if (typeof next.seasonOrdinal === "number" && typeof m.seasonOrdinal === "number") {
      if (next.seasonOrdinal !== m.seasonOrdinal) continue;
    } else if ((month ??= seasonKey(next.endedAt)) !== read(m.endedAt)) continue;
    const r = parseRank(m.myRank);
    if (r && (best === null || r.score > best)) best = r.score;
  }
  if (best === null || now.score - best < 0.5) return null;
  return { from: scoreLabel(best), to: rankLabel(now), fromScore: best, toScore: now.score };
}
