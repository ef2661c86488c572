// The community numbers: the matchup roll-up of one format and best-of, as anyone may read it.
import { getSupabase } from "./auth";
import { cloudConfigured } from "./config";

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

const COLUMNS = "format,best_of,a_archetype,b_archetype,games,a_wins,a_on_play_games,a_on_play_wins,contributors";
const PAGE = 1000;
// Far more pairings than two formats have archetypes for; a longer answer is not the roll-up's.
const MOST_PAGES = 20;

const count = (x: unknown): x is number => typeof x === "number" && Number.isInteger(x) && x >= 0;

// A row as read, or null when any of its numbers or names is not what the roll-up holds.
export function rollupRowOf(x: unknown): RollupRow | null {
  if (!x || typeof x !== "object") return null;
  const r = x as Record<string, unknown>;
  if (typeof r.format !== "string" || typeof r.a_archetype !== "string" || typeof r.b_archetype !== "string") return null;
  if (r.a_archetype === "" || r.b_archetype === "" || (r.best_of !== 1 && r.best_of !== 3)) return null;
  const numbers = [r.games, r.a_wins, r.a_on_play_games, r.a_on_play_wins, r.contributors];
  if (!numbers.every(count)) return null;
  if ((r.a_wins as number) > (r.games as number) || (r.a_on_play_wins as number) > (r.a_on_play_games as number)) return null;
  return {
    format: r.format,
    best_of: r.best_of,
    a_archetype: r.a_archetype,
    b_archetype: r.b_archetype,
    games: r.games as number,
    a_wins: r.a_wins as number,
    a_on_play_games: r.a_on_play_games as number,
    a_on_play_wins: r.a_on_play_wins as number,
    contributors: r.contributors as number,
  };
}

// The roll-up rows of `format` and `bestOf`; empty without a configured backend or on any failure.
export async function fetchRollup(format: string, bestOf: number): Promise<RollupRow[]> {
  if (!cloudConfigured()) return [];
  try {
    const sb = getSupabase();
    const rows: RollupRow[] = [];
    for (let page = 0; page < MOST_PAGES; page += 1) {
      const from = page * PAGE;
      const { data, error } = await sb
        .from("matchup_rollup")
        .select(COLUMNS)
        .eq("format", format)
        .eq("best_of", bestOf === 3 ? 3 : 1)
        .order("a_archetype")
        .order("b_archetype")
        .range(from, from + PAGE - 1);
      if (error || !Array.isArray(data)) return [];
      for (const x of data) {
        const row = rollupRowOf(x);
        if (row) rows.push(row);
      }
      if (data.length < PAGE) break;
    }
    return rows;
  } catch {
    return [];
  }
}
