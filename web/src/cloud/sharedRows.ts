// The rows of the community numbers and of the decklist backup, built from the local matches. Shared
// rows say which archetypes met, how it went and the rank; never an opponent's name or cards, nor the
// player's list.
import { eventFormat, trackedFormatOf } from "../meta/eventFormat";
import { isRankedQueue } from "../tracker/queue";
import { archetypeSlug } from "../tracker/slug";
import type { TrackedMatch } from "../tracker/types";

// A meta deck as the archetype lookup reads it.
export interface ArchetypeSource {
  id: string;
  name?: string;
  archetype?: string;
}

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

export interface OpponentRead {
  archetype: string;
  confidence: number;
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

// The name of the player's archetype: the archetype (else the name) of the meta deck whose id is the
// match's deck hash, else the match's own deck name; null without either.
export function myArchetypeName(match: TrackedMatch, decks: readonly ArchetypeSource[]): string | null {
  const hash = text(match.deckHash);
  if (hash !== "") {
    const meta = decks.find((d) => d && d.id === hash);
    const named = text(meta?.archetype) || text(meta?.name);
    if (named !== "") return named;
  }
  const own = text(match.deckName);
  return own === "" ? null : own;
}

export function toSharedRow(
  userId: string,
  match: TrackedMatch,
  hash: string,
  decks: readonly ArchetypeSource[],
  opponent: OpponentRead | null,
): SharedRow | null {
  const result = match.result;
  if (result !== "win" && result !== "loss" && result !== "draw") return null;
  const format = trackedFormatOf(match.eventId);
  if (!format) return null;
  const name = myArchetypeName(match, decks);
  const mine = name === null ? null : archetypeSlug(format, name);
  if (!mine) return null;
  const theirs = opponent ? archetypeSlug(format, opponent.archetype) : null;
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
export function deckRows(userId: string, matches: readonly TrackedMatch[], decks: readonly ArchetypeSource[]): DeckRow[] {
  const newest = new Map<string, TrackedMatch>();
  for (const m of matches) {
    const hash = text(m.deckHash);
    if (hash === "" || !Array.isArray(m.deckMain) || m.deckMain.length === 0 || !DECK_FORMATS.has(eventFormat(m.eventId))) continue;
    const before = newest.get(hash);
    if (!before || m.endedAt > before.endedAt) newest.set(hash, m);
  }
  const rows: DeckRow[] = [];
  for (const [hash, m] of newest) {
    const name = myArchetypeName(m, decks);
    if (name === null) continue;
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
