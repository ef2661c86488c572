// The rank model: rank texts on one numeric ladder, and scores labelled back.
import { memoByText } from "./memo";

export const TIERS = ["Bronze", "Silver", "Gold", "Platinum", "Diamond", "Mythic"] as const;
export type Tier = (typeof TIERS)[number];

export interface RankRecord {
  raw: string;
  tier: Tier;
  division?: number;
  mythicPlace?: number;
  mythicPct?: number;
  score: number;
}

const TIER_RE = /^(bronze|silver|gold|platinum|diamond|mythic)(?![\p{L}\p{N}_])/iu;
const PLACE_RE = /#\s*(\d+)/;
const PCT_RE = /(\d+(?:\.\d+)?)\s*%/;
const DIVISION_RE = /(?<![\p{N}.])([1-4])(?![\p{N}.])/u;

// The score of Mythic at a leaderboard place: just under 22 for place 1, 21 from place 1,200 on.
function placeScore(place: number): number {
  return 21 + (1 - Math.min(1200, place) / 1200);
}

const parseRankText = memoByText(readRank);

// Parses a rank text ("Gold 2", "Mythic #37", "Mythic 95%"); null for blank or unrecognised texts.
// The answer is shared between calls with the same text and must not be changed.
export function parseRank(text: string | null | undefined): RankRecord | null {
  return typeof text === "string" ? parseRankText(text) : null;
}

function readRank(text: string): RankRecord | null {
  const raw = text.trim();
  if (raw === "") return null;
  const m = TIER_RE.exec(raw);
  if (!m) return null;
  const tier = TIERS.find((t) => t.toLowerCase() === m[1].toLowerCase())!;
  const rest = raw.slice(m[0].length);
  if (tier === "Mythic") {
    const place = PLACE_RE.exec(rest);
    if (place) {
      const n = Number(place[1]);
      if (n >= 1) return { raw, tier, mythicPlace: n, score: placeScore(n) };
      return null;
    }
    const pct = PCT_RE.exec(rest);
    if (pct) {
      const p = Math.min(100, Math.max(0, Number(pct[1])));
      return { raw, tier, mythicPct: p, score: 20 + p / 100 };
    }
    return { raw, tier, score: 20 };
  }
  const div = DIVISION_RE.exec(rest);
  const division = div ? Number(div[1]) : 4;
  return { raw, tier, division, score: TIERS.indexOf(tier) * 4 + 4 - division };
}

// The label of a parsed rank: "Mythic #12", "Mythic 95%", "Mythic" or "Gold 2".
export function rankLabel(rank: RankRecord): string {
  if (rank.tier === "Mythic") {
    if (rank.mythicPlace !== undefined) return `Mythic #${rank.mythicPlace}`;
    if (rank.mythicPct !== undefined) return `Mythic ${Math.round(rank.mythicPct)}%`;
    return "Mythic";
  }
  return `${rank.tier} ${rank.division ?? 4}`;
}

function placeOfScore(score: number): number {
  return Math.max(1, Math.round((1 - (score - 21)) * 1200));
}

// The label of a ladder score.
export function scoreLabel(score: number): string {
  if (score >= 21) return `Mythic #${placeOfScore(score)}`;
  if (score >= 20) {
    const p = Math.round((score - 20) * 100);
    return p > 0 ? `Mythic ${p}%` : "Mythic";
  }
  const s = Math.min(19, Math.max(0, Math.floor(score)));
  return `${TIERS[Math.floor(s / 4)]} ${4 - (s % 4)}`;
}

// The axis label of a Mythic score: "#place" or the percentage (one decimal on a narrow axis).
export function mythicAxisLabel(score: number, axisSpan: number): string {
  if (score >= 21) return `#${placeOfScore(score)}`;
  const pct = (score - 20) * 100;
  return `${axisSpan * 100 < 4 ? pct.toFixed(1) : String(Math.round(pct))}%`;
}

// The axis range that shows a list of scores.
export function rankAxisRange(scores: readonly number[]): { low: number; high: number } {
  if (scores.length === 0) return { low: 0, high: 1 };
  const min = Math.min(...scores);
  const max = Math.max(...scores);
  if (min >= 20) {
    const pad = Math.max(0.01, (max - min) * 0.15);
    let low = Math.max(20, min - pad);
    let high = Math.min(22, max + pad);
    if (high - low < 0.05) {
      const mid = (low + high) / 2;
      low = Math.max(20, mid - 0.025);
      high = Math.min(22, low + 0.05);
    }
    return { low, high };
  }
  const spread = max - min;
  if (spread > 0 && spread < 1.25 && Math.floor(min) === Math.floor(max)) {
    const pad = Math.max(0.06, spread * 0.35);
    return { low: min - pad, high: max + pad };
  }
  let low = Math.floor(min);
  let high = Math.ceil(max);
  if (high - low < 2) {
    low = Math.max(0, low - 1);
    high = low + 2;
  }
  return { low, high };
}

// The label of the next step up, or null for Mythic (Diamond 1 leads to "Mythic").
export function nextRankStep(rank: RankRecord): string | null {
  if (rank.tier === "Mythic") return null;
  return scoreLabel(Math.min(20, Math.floor(rank.score) + 1));
}
