// The Decks page's two comparisons with today's board: "You vs the meta" (the player's own decks by
// name against the ranked archetypes) and "You vs opponents" (the record against the archetypes the
// opponents' cards name). Each counts the matches of the board's own format only: a Historic deck
// named like a Standard archetype is not that archetype's record.
import { archetypeRecords, cardNameKey, type ArchetypeRecord } from "../../archetypes";
import type { SlugContext } from "../../archetypes/matchSlugs";
import { namedOpponent } from "../../archetypes/opponentNames";
import { decksForMode, defaultFormat } from "../../meta/metaModel";
import type { FormatEntry, MetaBundle, PlayMode } from "../../meta/bundleTypes";
import { deckKey, isDecidedMatch } from "../../tracker/records";
import { slugTitle } from "../../tracker/slug";
import type { TrackedMatch } from "../../tracker/types";
import { fallbackMetaFormat, matchMetaFormat } from "../../meta/matchFormat";

// The board the panels compare with: the daily format, else the featured, else the first.
export function dailyFormat(meta: MetaBundle | null | undefined, dailyFormatId: string | null): FormatEntry | undefined {
  if (!meta || !Array.isArray(meta.formats) || meta.formats.length === 0) return undefined;
  return meta.formats.find((f) => f.id === dailyFormatId) ?? defaultFormat(meta);
}

// The matches played in a board's format (an event of no known format counts as the featured one's).
export function matchesOfFormat(matches: readonly TrackedMatch[], meta: MetaBundle | null | undefined, formatId: string): TrackedMatch[] {
  const fallback = fallbackMetaFormat(meta);
  return matches.filter((m) => matchMetaFormat(m, fallback) === formatId);
}

interface NameGroup {
  key: string;
  wins: number;
  losses: number;
  name: string;
  results: string[];
}

export interface MetaRow {
  archetype: string;
  deckId: string;
  metaShare: number;
  metaRank: number;
  wins: number;
  losses: number;
  games: number;
  rate: number | null;
  edge: number | null;
  form: string;
}

export interface YouVsMeta {
  rows: MetaRow[];
  best: MetaRow | null;
  anyGames: boolean;
}

function nameGroups(decided: readonly TrackedMatch[]): Map<string, NameGroup> {
  const groups = new Map<string, NameGroup>();
  for (const m of [...decided].sort((a, b) => a.endedAt - b.endedAt)) {
    const trimmed = typeof m.deckName === "string" ? m.deckName.trim() : "";
    const key = cardNameKey(trimmed !== "" ? trimmed : deckKey(m));
    if (key === "") continue;
    let g = groups.get(key);
    if (!g) groups.set(key, (g = { key, wins: 0, losses: 0, name: "", results: [] }));
    if (m.result === "win") g.wins += 1;
    else g.losses += 1;
    if (trimmed !== "") g.name = trimmed;
    g.results.push(m.result === "win" ? "W" : "L");
  }
  return groups;
}

// The group of an archetype: its own name key, else the longest key holding it or held by it (the
// alphabetically first on a tie).
function groupFor(groups: Map<string, NameGroup>, archetype: string): NameGroup | undefined {
  const want = cardNameKey(archetype);
  if (want === "") return undefined;
  const exact = groups.get(want);
  if (exact) return exact;
  let best: NameGroup | undefined;
  for (const g of groups.values()) {
    if (!g.key.includes(want) && !want.includes(g.key)) continue;
    if (!best || g.key.length > best.key.length || (g.key.length === best.key.length && g.key < best.key)) best = g;
  }
  return best;
}

export function youVsMeta(matches: readonly TrackedMatch[], meta: MetaBundle, format: FormatEntry, mode: PlayMode): YouVsMeta {
  const groups = nameGroups(matchesOfFormat(matches, meta, format.id).filter(isDecidedMatch));
  const rows = decksForMode(format, mode, meta.decks ?? {}).map((deck, i) => {
    const archetype = deck.archetype || deck.name;
    const g = groupFor(groups, archetype);
    const wins = g?.wins ?? 0;
    const losses = g?.losses ?? 0;
    const games = wins + losses;
    const rate = games > 0 ? wins / games : null;
    return {
      archetype,
      deckId: deck.id,
      metaShare: typeof deck.metaShare === "number" && Number.isFinite(deck.metaShare) ? deck.metaShare : 0,
      metaRank: typeof deck.rank === "number" ? deck.rank : i + 1,
      wins,
      losses,
      games,
      rate,
      edge: rate === null ? null : rate - 0.5,
      form: g ? g.results.slice(-5).join("") : "",
    };
  });
  let best: MetaRow | null = null;
  for (const r of rows) {
    if (r.games < 3 || r.rate === null) continue;
    if (!best || r.rate > best.rate! || (r.rate === best.rate && r.games > best.games)) best = r;
  }
  return { rows, best, anyGames: rows.some((r) => r.games > 0) };
}

// "+4 pts" / "−6 pts" for an edge over the coin flip.
export function edgeText(edge: number | null): string {
  if (edge === null) return "—";
  const n = Math.round(edge * 100);
  return n >= 0 ? `+${n} pts` : `−${Math.abs(n)} pts`;
}

export interface YouVsOpponents {
  rows: ArchetypeRecord[];
  anySeen: boolean;
}

// The record against each opponent archetype over the board's format, each opponent named as every
// page names it and counted under its Matchups row (its slug, with that row's label), so a guess is
// marked here as there, and two spellings of one archetype are one row on both pages.
export function youVsOpponents(matches: readonly TrackedMatch[], meta: MetaBundle, format: FormatEntry, context: SlugContext): YouVsOpponents {
  const own = matchesOfFormat(matches, meta, format.id);
  const nameOf = (m: TrackedMatch) => {
    const name = namedOpponent(m, context);
    return name?.slug ? { archetype: slugTitle(name.slug), deckId: name.deckId, guess: name.guess } : null;
  };
  const rows = archetypeRecords(own, context.resolve, context.candidates, { nameOf }).filter((r) => r.games >= 1);
  return { rows, anySeen: own.some((m) => Array.isArray(m.opponentSeen) && m.opponentSeen.length > 0) };
}
