// A small stand-in for the match-record service in tests: deck keys, calendar-month seasons, sessions
// joined by gaps of three hours, and a rank score for "Tier N" and "Mythic P%" texts.
import type { HistoryMatch, RecordsSeam } from "../companion/seams";

const TIERS = ["Bronze", "Silver", "Gold", "Platinum", "Diamond"];

export const testRecords: RecordsSeam = {
  deckKey: (m) => m.deckId ?? m.deckName ?? m.deckHash ?? "unknown",
  seasonKey: (ms) => {
    const d = new Date(ms);
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}`;
  },
  sessionPeriod: (matches: readonly HistoryMatch[], now: number) => {
    const sorted = matches.filter((x) => x.endedAt > 0).sort((a, b) => a.endedAt - b.endedAt);
    if (sorted.length === 0) return { from: now, to: now };
    let first = sorted.length - 1;
    while (first > 0 && sorted[first]!.endedAt - sorted[first - 1]!.endedAt <= 3 * 3_600_000) first -= 1;
    const head = sorted[first]!;
    return { from: head.startedAt || head.endedAt, to: sorted[sorted.length - 1]!.endedAt };
  },
  rankScore: (text) => {
    if (!text) return undefined;
    const mythic = /^Mythic\s+([\d.]+)%/.exec(text);
    if (mythic) return 20 + Number(mythic[1]) / 100;
    const tier = /^(\w+)\s+([1-4])/.exec(text);
    if (!tier) return undefined;
    const i = TIERS.indexOf(tier[1]!);
    return i < 0 ? undefined : i * 4 + 4 - Number(tier[2]);
  },
  scoreLabel: (score) => {
    const s = Math.min(19, Math.max(0, Math.floor(score)));
    return `${TIERS[Math.floor(s / 4)]} ${4 - (s % 4)}`;
  },
  mythicAxisLabel: (score, span) => `${((score - 20) * 100).toFixed(span * 100 < 4 ? 1 : 0)}%`,
  axisRange: (scores) => ({ low: Math.floor(Math.min(...scores)), high: Math.ceil(Math.max(...scores)) || 1 }),
  isRankedQueue: (id) => id.split("_").some((p) => p.toLowerCase() === "ladder"),
  queueKind: (id) => (id === "" || id === "Unknown" ? "unknown" : id.split("_").some((p) => p.toLowerCase() === "ladder") ? "ranked" : "unranked"),
  queueLabel: (id) => (id === "Ladder" ? "Standard Ranked" : id),
};
