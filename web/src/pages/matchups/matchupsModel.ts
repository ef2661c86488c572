// The Matchups page's model: the player's record per opponent archetype slug, the community's rates
// for the same pairings from the roll-up (with Wilson intervals, withheld below 30 games), and the two
// side by side with a verdict. Pure; the page memoises it per list, filter and card cache.
import { mainArchetype, type SlugContext, type SlugFormat } from "../../archetypes/matchSlugs";
import { namedOpponent } from "../../archetypes/opponentNames";
import { isUntrackedFormat } from "../../meta/eventFormat";
import { archetypeSlug, slugTitle } from "../../tracker/slug";
import type { TrackedMatch } from "../../tracker/types";

export const MIN_SHARED_GAMES = 30;
export const THIN_SAMPLE = 10;
export const WILSON_Z = 1.96;

export interface Interval {
  low: number;
  high: number;
}

// The Wilson score interval of `wins` in `games`, in percent; 0-0 without games.
export function wilson(wins: number, games: number): Interval {
  if (!(games > 0)) return { low: 0, high: 0 };
  const n = games;
  const z = WILSON_Z;
  const p = Math.min(1, Math.max(0, wins / n));
  const d = 1 + (z * z) / n;
  const centre = p + (z * z) / (2 * n);
  const margin = z * Math.sqrt((p * (1 - p) + (z * z) / (4 * n)) / n);
  return { low: Math.max(0, ((centre - margin) / d) * 100), high: Math.min(100, ((centre + margin) / d) * 100) };
}

export interface RollupRow {
  format: string;
  best_of: number;
  a_archetype: string;
  b_archetype: string;
  games: number;
  a_wins: number;
  a_on_play_games: number;
  a_on_play_wins: number;
  contributors: number;
}

const SLUG_RE = /^[a-z0-9-]{1,80}$/;

// A count as the backend may send it: a whole number of 0 or more, or the decimal text of one.
function count(v: unknown): number | null {
  const n = typeof v === "number" ? v : typeof v === "string" && /^\s*\d+\s*$/.test(v) ? Number(v) : NaN;
  return Number.isSafeInteger(n) && n >= 0 ? n : null;
}

// The roll-up rows that can be counted on: archetype slugs of the slug pattern, whole counts of 0 or
// more, and no more wins (or games on the play) than games. Anything else is dropped, never guessed.
export function readRollupRows(raw: unknown): RollupRow[] {
  if (!Array.isArray(raw)) return [];
  const out: RollupRow[] = [];
  for (const r of raw) {
    if (!r || typeof r !== "object") continue;
    const row = r as Record<string, unknown>;
    const a = row.a_archetype;
    const b = row.b_archetype;
    if (typeof a !== "string" || typeof b !== "string" || !SLUG_RE.test(a) || !SLUG_RE.test(b)) continue;
    const games = count(row.games);
    const aWins = count(row.a_wins);
    if (games === null || aWins === null || aWins > games) continue;
    const onPlay = count(row.a_on_play_games) ?? 0;
    const onPlayWins = count(row.a_on_play_wins) ?? 0;
    out.push({
      format: typeof row.format === "string" ? row.format : "",
      best_of: count(row.best_of) ?? 1,
      a_archetype: a,
      b_archetype: b,
      games,
      a_wins: aWins,
      a_on_play_games: Math.min(onPlay, games),
      a_on_play_wins: Math.min(onPlayWins, Math.min(onPlay, games)),
      contributors: count(row.contributors) ?? 0,
    });
  }
  return out;
}

export interface CommunityLine {
  subject: string;
  subjectLabel: string;
  opponent: string;
  opponentLabel: string;
  games: number;
  wins: number;
  winrate: number;
  low: number;
  high: number;
  contributors: number;
}

// The community's lines of `subject` against each opponent. A pairing the roll-up holds in both
// orientations (or more than once) is one line, merged before the 30-game test; lines of at least 30
// games are shown, best rate first, then more games; the others are counted as suppressed.
export function communityLines(rows: readonly RollupRow[], subject: string): { shown: CommunityLine[]; suppressed: number } {
  const byOpponent = new Map<string, { games: number; wins: number; contributors: number }>();
  for (const r of rows) {
    let opponent: string;
    let wins: number;
    if (r.a_archetype === subject) {
      opponent = r.b_archetype;
      wins = r.a_wins;
    } else if (r.b_archetype === subject) {
      opponent = r.a_archetype;
      wins = r.games - r.a_wins;
    } else continue;
    const acc = byOpponent.get(opponent) ?? { games: 0, wins: 0, contributors: 0 };
    acc.games += r.games;
    acc.wins += wins;
    acc.contributors = Math.max(acc.contributors, r.contributors);
    byOpponent.set(opponent, acc);
  }
  const shown: CommunityLine[] = [];
  let suppressed = 0;
  for (const [opponent, acc] of byOpponent) {
    if (acc.games < MIN_SHARED_GAMES) {
      suppressed += 1;
      continue;
    }
    const { low, high } = wilson(acc.wins, acc.games);
    shown.push({
      subject,
      subjectLabel: slugTitle(subject),
      opponent,
      opponentLabel: slugTitle(opponent),
      games: acc.games,
      wins: acc.wins,
      winrate: (acc.wins / acc.games) * 100,
      low,
      high,
      contributors: acc.contributors,
    });
  }
  shown.sort((a, b) => b.winrate - a.winrate || b.games - a.games);
  return { shown, suppressed };
}

export const communityText = (line: CommunityLine) => `${Math.round(line.winrate)}% (±${Math.round((line.high - line.low) / 2)}) · ${line.games} games`;

export interface PersonalRow {
  slug: string;
  label: string;
  wins: number;
  losses: number;
  games: number;
  winrate: number | null;
  // Of the games, those whose opponent was named by a guess (the row is marked so).
  guessed: number;
}

// The opponent slug of a match, as every page reads it (see `namedOpponent`).
export function matchOpponentSlug(match: TrackedMatch, context: SlugContext): string | null {
  return namedOpponent(match, context)?.slug ?? null;
}

// The player's record per opponent slug: every match with that slug counts a game, the decided ones
// the record. Most games first, then by label.
export function personalRows(matches: readonly TrackedMatch[], context: SlugContext): PersonalRow[] {
  const rows = new Map<string, PersonalRow>();
  for (const m of matches) {
    const name = namedOpponent(m, context);
    const slug = name?.slug;
    if (!name || !slug) continue;
    let row = rows.get(slug);
    if (!row) rows.set(slug, (row = { slug, label: slugTitle(slug), wins: 0, losses: 0, games: 0, winrate: null, guessed: 0 }));
    row.games += 1;
    if (name.guess) row.guessed += 1;
    if (m.result === "win") row.wins += 1;
    else if (m.result === "loss") row.losses += 1;
  }
  for (const row of rows.values()) row.winrate = row.wins + row.losses > 0 ? (row.wins / (row.wins + row.losses)) * 100 : null;
  return [...rows.values()].sort((a, b) => b.games - a.games || a.label.localeCompare(b.label));
}

export interface CombinedRow {
  slug: string;
  label: string;
  you: PersonalRow | null;
  community: CommunityLine | null;
  delta: number | null;
  yourSampleThin: boolean;
}

// The personal rows beside the community lines: a delta only where both exist and the player's own
// sample is not thin. Rows with a delta first, the biggest gap first; then the rest by games played.
export function combinedRows(personal: readonly PersonalRow[], lines: readonly CommunityLine[]): CombinedRow[] {
  const byOpponent = new Map(lines.map((l) => [l.opponent, l]));
  const out: CombinedRow[] = [];
  for (const you of personal) {
    const community = byOpponent.get(you.slug) ?? null;
    byOpponent.delete(you.slug);
    const thin = you.wins + you.losses < THIN_SAMPLE;
    out.push({
      slug: you.slug,
      label: you.label,
      you,
      community,
      delta: community && !thin && you.winrate !== null ? you.winrate - community.winrate : null,
      yourSampleThin: thin,
    });
  }
  for (const line of byOpponent.values()) out.push({ slug: line.opponent, label: line.opponentLabel, you: null, community: line, delta: null, yourSampleThin: true });
  const withDelta = out.filter((r) => r.delta !== null).sort((a, b) => Math.abs(b.delta!) - Math.abs(a.delta!));
  const rest = out.filter((r) => r.delta === null).sort((a, b) => (b.you?.games ?? 0) - (a.you?.games ?? 0));
  return [...withDelta, ...rest];
}

// What a combined row's delta means, weighed against both samples.
export function verdictText(row: CombinedRow): string | null {
  if (row.delta === null || !row.you || !row.community) return null;
  const s = Math.round(Math.abs(row.delta));
  if (s < 5) return "You're in line with the field here.";
  const mine = wilson(row.you.wins, row.you.wins + row.you.losses);
  const overlap = mine.low <= row.community.high && row.community.low <= mine.high;
  if (overlap) return row.delta > 0 ? "You're ahead of the field, but not by more than the samples explain." : "You're behind the field, though the samples still overlap.";
  return row.delta > 0 ? `You beat this matchup ${s} points harder than the field does.` : `You lose this ${s} points more than the field does — worth practising.`;
}

const alnum = (t: string) => t.toLowerCase().replace(/[^a-z0-9]/g, "");

// The row of an archetype name: by its slug in the format, else by label, else by label with only
// letters and digits kept.
export function findRowForArchetype<T extends { slug: string; label: string }>(rows: readonly T[], format: string, name: string): T | undefined {
  const slug = archetypeSlug(format, name);
  const lower = name.toLowerCase();
  return (
    (slug ? rows.find((r) => r.slug === slug) : undefined) ??
    rows.find((r) => r.label.toLowerCase() === lower) ??
    (alnum(name) !== "" ? rows.find((r) => alnum(r.label) === alnum(name)) : undefined)
  );
}

// Whether a row passes the search: its label or slug holds the query, also when spaces and hyphens are
// spelled differently ("Mono-Red" finds "Mono Red").
export function rowMatchesSearch(row: { slug: string; label: string }, query: string): boolean {
  const q = query.trim().toLowerCase();
  if (q === "") return true;
  if (row.label.toLowerCase().includes(q) || row.slug.includes(q)) return true;
  return alnum(q) !== "" && alnum(row.label).includes(alnum(q));
}

// Whether a row is the one a tag (from My Stats or the deck detail) asks for.
export function rowMatchesTag(row: { slug: string; label: string }, tag: string): boolean {
  const t = tag.trim().toLowerCase();
  if (t === "") return false;
  if (row.label.toLowerCase() === t || row.slug === t) return true;
  if (archetypeSlug("standard", tag) === row.slug || archetypeSlug("pioneer", tag) === row.slug) return true;
  return alnum(tag) !== "" && alnum(row.label) === alnum(tag);
}

export interface MatchupsCounts {
  identified: number;
  // Of the identified, those named by a guess.
  guessed: number;
  total: number;
  unknown: number;
  uncovered: number;
}

// How the filtered matches divide: identified by an opponent slug, of a format the page does not cover
// (counted in its own note, not again as unknown), and the rest still unknown.
export function matchupsCounts(matches: readonly TrackedMatch[], personal: readonly PersonalRow[]): MatchupsCounts {
  const identified = personal.reduce((n, r) => n + r.games, 0);
  const guessed = personal.reduce((n, r) => n + r.guessed, 0);
  const uncovered = matches.filter((m) => isUntrackedFormat(m.eventId)).length;
  return { identified, guessed, total: matches.length, uncovered, unknown: Math.max(0, matches.length - identified - uncovered) };
}

// The format of the community numbers for a main archetype slug.
export const rollupFormat = (slug: string): SlugFormat => (slug.startsWith("pioneer-") ? "pioneer" : "standard");

export { mainArchetype };
