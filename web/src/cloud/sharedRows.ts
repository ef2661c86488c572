// The rows of the community numbers and of the decklist backup, built from the local matches. Shared
// rows say which archetypes met, how it went and the rank; never an opponent's name or cards, nor the
// player's list. Archetypes are keyed by the same slugs the Matchups page counts under, so a matchup
// counted here meets the community's.
import { ownArchetypeName, ownSlug, type OpponentArchetype } from "../archetypes/matchSlugs";
import { eventFormat, trackedFormatOf } from "../meta/eventFormat";
import { isRankedQueue } from "../tracker/queue";
import type { TrackedMatch } from "../tracker/types";

export interface SharedRow {
  user_id: string;
  client_hash: string;
  started_at: string;
  ended_at: string;
  format: "standard" | "pioneer";
  best_of: 1 | 3;
  ranked: boolean;
  rank: string | null;
  season_ordinal: number | null;
  my_deck_hash: string | null;
  my_archetype: string;
  opp_archetype: string | null;
  opp_confidence: number | null;
  result: "win" | "loss" | "draw";
  games: { onPlay: boolean | null; won: boolean }[];
}

export interface DeckRow {
  user_id: string;
  deck_hash: string;
  name: string;
  format: string;
  main: number[];
  side: number[];
  played_at: string;
}

const iso = (ms: number) => new Date(ms).toISOString();
const text = (x: unknown) => (typeof x === "string" ? x.trim() : "");

// Only matches of a format the community numbers cover, by their own event (never a guessed format).
export const sharedFormatOf = (match: Pick<TrackedMatch, "eventId">) => trackedFormatOf(match.eventId);

// The shared row of a match, or null for a match the community numbers do not count (no result, no
// covered format, no archetype of the player's). `decks` are the meta decks the player's deck hash is
// looked up in; `opponent` is the opponent's archetype as read for this match, if any.
export function toSharedRow(
  userId: string,
  match: TrackedMatch,
  hash: string,
  decks: readonly unknown[],
  opponent: OpponentArchetype | null | undefined,
): SharedRow | null {
  const result = match.result;
  if (result !== "win" && result !== "loss" && result !== "draw") return null;
  const format = sharedFormatOf(match);
  if (!format) return null;
  const mine = ownSlug(match, { formatOf: sharedFormatOf, candidates: decks });
  if (!mine) return null;
  const theirs = opponent && opponent.slug.startsWith(`${format}-`) ? opponent.slug : null;
  const confidence = opponent && theirs && Number.isFinite(opponent.confidence) ? Math.min(1, Math.max(0, opponent.confidence)) : null;
  return {
    user_id: userId,
    client_hash: hash,
    started_at: iso(match.startedAt),
    ended_at: iso(match.endedAt),
    format,
    best_of: match.bestOf === 3 ? 3 : 1,
    ranked: isRankedQueue(match.eventId),
    rank: typeof match.myRank === "string" ? match.myRank : null,
    season_ordinal: typeof match.seasonOrdinal === "number" ? match.seasonOrdinal : null,
    my_deck_hash: typeof match.deckHash === "string" ? match.deckHash : null,
    my_archetype: mine,
    opp_archetype: theirs,
    opp_confidence: confidence,
    result,
    games: (match.games ?? []).map((g) => ({ onPlay: typeof g.onPlay === "boolean" ? g.onPlay : null, won: g.winningTeamId === match.myTeamId })),
  };
}

const DECK_FORMATS = new Set(["standard", "pioneer", "historic", "alchemy", "timeless", "brawl"]);

// One row per deck hash, from the newest match (by end time) with that hash and a stored list, in the
// formats whose decks the game registers; newest first.
export function deckRows(userId: string, matches: readonly TrackedMatch[], decks: readonly unknown[]): DeckRow[] {
  const newest = new Map<string, TrackedMatch>();
  for (const m of matches) {
    const hash = text(m.deckHash);
    if (hash === "" || !Array.isArray(m.deckMain) || m.deckMain.length === 0) continue;
    // A match no newer than the one kept cannot win, whatever its format.
    const before = newest.get(hash);
    if (before && !(m.endedAt > before.endedAt)) continue;
    if (DECK_FORMATS.has(eventFormat(m.eventId))) newest.set(hash, m);
  }
  const rows: DeckRow[] = [];
  for (const [hash, m] of newest) {
    const name = ownArchetypeName(m, decks);
    if (name === undefined) continue;
    rows.push({
      user_id: userId,
      deck_hash: hash,
      name,
      format: eventFormat(m.eventId),
      main: [...m.deckMain!],
      side: Array.isArray(m.deckSide) ? [...m.deckSide] : [],
      played_at: iso(m.endedAt),
    });
  }
  return rows.sort((a, b) => Date.parse(b.played_at) - Date.parse(a.played_at));
}

// What the deck rows amount to, for telling whether they changed since the last upload.
export function deckSignature(rows: readonly DeckRow[]): string {
  return rows
    .map((r) => `${r.deck_hash}:${r.name}:${r.format}:${r.main.length}:${r.side.length}`)
    .sort()
    .join("|");
}
