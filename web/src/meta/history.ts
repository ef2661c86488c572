// Series and movers of the meta-share history.
import type { HistoryPoint } from "./bundleTypes";
import { dayNumber } from "./calendar";

export interface SeriesQuery {
  format: string;
  mode: string;
  archetype: string;
  days: number;
}

export interface SeriesPoint {
  date: string;
  pct: number;
}

const key = (text: string) => text.trim().toLowerCase();

// One archetype's share over the last `days` days of its own points (the latest point's day counts
// as the first of them), oldest first.
export function archetypeSeries(points: readonly HistoryPoint[], query: SeriesQuery): SeriesPoint[] {
  const wanted = key(query.archetype);
  const kept = points
    .filter((p) => p.format === query.format && p.mode === query.mode && key(p.archetype) === wanted)
    .map((p) => ({ p, day: dayNumber(p.date) }))
    .filter((x): x is { p: HistoryPoint; day: number } => x.day !== undefined)
    .sort((a, b) => a.day - b.day);
  if (kept.length === 0) return [];
  const first = kept[kept.length - 1].day - (Math.max(1, Math.floor(query.days)) - 1);
  return kept.filter((x) => x.day >= first).map((x) => ({ date: x.p.date, pct: x.p.pct }));
}

export interface MoversQuery {
  format: string;
  mode: string;
  limit: number;
}

export interface Mover {
  archetype: string;
  from: number;
  to: number;
  delta: number;
}

// The archetypes whose share changed most between their first and last point (at least two points).
export function historyMovers(points: readonly HistoryPoint[], query: MoversQuery): Mover[] {
  const groups = new Map<string, HistoryPoint[]>();
  for (const p of points) {
    if (p.format !== query.format || p.mode !== query.mode) continue;
    const group = groups.get(p.archetype);
    if (group) group.push(p);
    else groups.set(p.archetype, [p]);
  }
  const movers: Mover[] = [];
  for (const [archetype, group] of groups) {
    if (group.length < 2) continue;
    const sorted = [...group].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
    const from = sorted[0].pct;
    const to = sorted[sorted.length - 1].pct;
    movers.push({ archetype, from, to, delta: to - from });
  }
  movers.sort((a, b) => Math.abs(b.delta) - Math.abs(a.delta));
  return movers.slice(0, Math.max(0, query.limit));
}
