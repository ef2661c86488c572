// The community numbers: the matchup roll-up of one format and best-of, as anyone may read it.
import { getSupabase } from "./auth";
import { cloudConfigured } from "./config";

const COLUMNS = "format,best_of,a_archetype,b_archetype,games,a_wins,a_on_play_games,a_on_play_wins,contributors";
const PAGE = 1000;
// Far more pairings than two formats have archetypes for; a longer answer is not the roll-up's.
const MOST_PAGES = 20;

// The roll-up rows of `format` and `bestOf` as the backend sent them (the Matchups model reads and checks
// them); empty without a configured backend or on any failure.
export async function fetchRollup(format: string, bestOf: number): Promise<unknown[]> {
  if (!cloudConfigured()) return [];
  try {
    const sb = getSupabase();
    const rows: unknown[] = [];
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
      rows.push(...data);
      if (data.length < PAGE) break;
    }
    return rows;
  } catch {
    return [];
  }
}
