// Friend codes and friend lines as plain data: the code's form, a line read from the backend's row,
// and the league's order.
import { parseRank } from "../tracker/rank";

export const FRIEND_CODE_RE = /^[A-HJKMNP-Z2-9]{8}$/;

export function normalizeFriendCode(text: string): string {
  return String(text ?? "")
    .replace(/[^A-Za-z0-9]/g, "")
    .toUpperCase()
    .slice(0, 8);
}

export const looksLikeFriendCode = (text: string): boolean => FRIEND_CODE_RE.test(normalizeFriendCode(text));

export interface FriendLine {
  userId: string;
  name: string;
  handle: string | null;
  isMe: boolean;
  matches: number;
  wins: number;
  losses: number;
  bestRank: string | null;
  lastMatch: number | null;
}

// The rank text with the highest score, or null when no text parses.
export function bestRankOf(ranks: unknown): string | null {
  if (!Array.isArray(ranks)) return null;
  let best: { raw: string; score: number } | null = null;
  for (const r of ranks) {
    const parsed = typeof r === "string" ? parseRank(r) : null;
    if (parsed && (!best || parsed.score > best.score)) best = { raw: r as string, score: parsed.score };
  }
  return best?.raw ?? null;
}

const countOf = (x: unknown) => (typeof x === "number" && Number.isFinite(x) && x >= 0 ? x : 0);
const trimmed = (x: unknown) => (typeof x === "string" && x.trim() !== "" ? x.trim() : null);

export function friendLineOf(row: unknown): FriendLine | null {
  if (!row || typeof row !== "object") return null;
  const r = row as Record<string, unknown>;
  if (typeof r.user_id !== "string" || r.user_id === "") return null;
  const handle = trimmed(r.handle);
  const last = typeof r.last_match === "string" ? Date.parse(r.last_match) : NaN;
  return {
    userId: r.user_id,
    name: trimmed(r.display_name) ?? handle ?? "Player",
    handle,
    isMe: r.is_me === true,
    matches: countOf(r.matches),
    wins: countOf(r.wins),
    losses: countOf(r.losses),
    bestRank: bestRankOf(r.ranks),
    lastMatch: Number.isFinite(last) ? last : null,
  };
}

export function winrateOf(line: Pick<FriendLine, "wins" | "losses">): number | null {
  const games = line.wins + line.losses;
  return games > 0 ? line.wins / games : null;
}

const collator = new Intl.Collator(undefined, { sensitivity: "base" });

// Most wins first, then the better win rate (none counts as 0), then fewer losses, then by name.
export function rankFriends(lines: readonly FriendLine[]): FriendLine[] {
  return [...lines].sort(
    (a, b) =>
      b.wins - a.wins ||
      (winrateOf(b) ?? 0) - (winrateOf(a) ?? 0) ||
      a.losses - b.losses ||
      collator.compare(a.name, b.name),
  );
}
