// The deck detail's game analytics: game 1 against post-board, mulligans, first land, the splits per
// inferred opponent archetype and the expected win rate against the field.
import type { ArchetypeSplit } from "../../archetypes";
import type { Accumulator } from "../../tracker/records";
import { decksForMode } from "../../meta/metaModel";
import type { MetaBundle } from "../../meta/bundleTypes";
import { percentLabel } from "../../tracker/records";

export const FIELD_MIN_GAMES = 3;

// "{percent} ({n}g)", or "—" without games.
export function accLabel(acc: Accumulator): string {
  return acc.games > 0 ? `${percentLabel(acc.rate)} (${acc.games}g)` : "—";
}

// Meta share per archetype key (its `archetype`, else `name`) among the best-of-three board of the
// format; the first deck of a key counts.
export function boardShares(meta: MetaBundle | null | undefined, formatId: string | undefined): Map<string, number> {
  const shares = new Map<string, number>();
  if (!meta || !formatId || !Array.isArray(meta.formats)) return shares;
  const format = meta.formats.find((f) => f.id === formatId);
  if (!format) return shares;
  for (const deck of decksForMode(format, "bo3", meta.decks ?? {})) {
    const key = (typeof deck.archetype === "string" && deck.archetype.trim() !== "" ? deck.archetype : deck.name).trim();
    const share = deck.metaShare;
    if (!shares.has(key) && typeof share === "number" && Number.isFinite(share)) shares.set(key, share);
  }
  return shares;
}

export interface FieldRate {
  rate: number;
  matchups: number;
}

// Σ(rate × share)/Σ share over the rows with at least 3 decided matches, a rate and a positive share
// on the board; none when no row counts.
export function fieldRate(rows: readonly ArchetypeSplit[], shares: ReadonlyMap<string, number>): FieldRate | null {
  let weighted = 0;
  let total = 0;
  let matchups = 0;
  for (const r of rows) {
    if (r.wins + r.losses < FIELD_MIN_GAMES || r.rate === null) continue;
    const share = shares.get(r.archetype) ?? 0;
    if (!(share > 0)) continue;
    weighted += r.rate * share;
    total += share;
    matchups += 1;
  }
  return total > 0 ? { rate: weighted / total, matchups } : null;
}

// The line under "Vs the field".
export function fieldRateLine(field: FieldRate): string {
  return `${percentLabel(field.rate)} expected if the board faces you in meta proportion · ${field.matchups} ${field.matchups === 1 ? "matchup" : "matchups"}`;
}

// "▲ 4 pp" / "▼ 3 pp" between two rates, none unless both exist.
export function ppChange(rate: number | null, previous: number | null): { text: string; up: boolean } | null {
  if (rate === null || previous === null) return null;
  const pp = Math.round((rate - previous) * 100);
  return pp >= 0 ? { text: `▲ ${pp} pp`, up: true } : { text: `▼ ${-pp} pp`, up: false };
}
