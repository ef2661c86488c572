// The coach ("Grounded notes"): at most three plain observations from the player's own history and
// today's board. Pure.
import type { SlugContext } from "../../archetypes/matchSlugs";
import { decksForMode, defaultFormat } from "../../meta/metaModel";
import type { MetaBundle, PlayMode } from "../../meta/bundleTypes";
import { deckKey, isDecidedMatch, matchRecord, percentLabel, sideboardSplit, tenMatchRuns } from "../../tracker/records";
import type { TrackedMatch } from "../../tracker/types";
import { fallbackMetaFormat, matchMetaFormat } from "../../meta/matchFormat";
import { findRowForArchetype, personalRows } from "../matchups/matchupsModel";
import { oldestFirst } from "../stats/statsModel";

export interface CoachNote {
  id: string;
  kind: "good" | "warning" | "neutral";
  label: string;
  detail: string;
  nav: "climb" | "stats";
  // A note on an opponent archetype: of its matches, those named by a guess (marked as Matchups marks
  // its row).
  guessed?: { guessed: number; games: number };
}

export const COACH_MIN_DECIDED = 5;
export const SIDEBOARD_SWING = 0.08;
export const MAX_NOTES = 3;

export const FIELD_MIN_DECIDED = 3;

// The note on today's most played archetype: the player's record against it as Matchups counts it, a
// row of the matches of its own format, each opponent named as every page names it.
function fieldNote(matches: readonly TrackedMatch[], meta: MetaBundle | null | undefined, mode: PlayMode, context: SlugContext): CoachNote | null {
  if (!meta || !Array.isArray(meta.formats)) return null;
  const format = defaultFormat(meta);
  if (!format) return null;
  const first = decksForMode(format, mode, meta.decks ?? {})[0];
  if (!first) return null;
  const fallback = fallbackMetaFormat(meta);
  const rows = personalRows(matches.filter((m) => matchMetaFormat(m, fallback) === format.id), context);
  const row = findRowForArchetype(rows, format.id, first.archetype || first.name);
  const decided = row ? row.wins + row.losses : 0;
  if (!row || decided < FIELD_MIN_DECIDED) return null;
  const rate = row.wins / decided;
  const record = `${row.wins}–${row.losses} (${percentLabel(rate)})`;
  const guessed = row.guessed > 0 ? { guessed: row.guessed, games: row.games } : undefined;
  if (rate < 0.4) return { id: "field-cold", kind: "warning", label: `Cold vs ${row.label}`, detail: `${record} · field #1 on today's board`, nav: "stats", guessed };
  if (rate >= 0.6) return { id: "field-hot", kind: "good", label: `Crushing ${row.label}`, detail: `${record} · field #1`, nav: "stats", guessed };
  return null;
}

const nameOf = (key: string, matches: readonly TrackedMatch[]) =>
  matches.find((m) => deckKey(m) === key && typeof m.deckName === "string" && m.deckName.trim() !== "")?.deckName?.trim() ?? "Unknown deck";

// The notes, the opponents of `matches` read in `context` (the pages' one context, `opponentContext`).
export function coachNotes(matches: readonly TrackedMatch[], meta: MetaBundle | null | undefined, mode: PlayMode | null | undefined, context: SlugContext): CoachNote[] {
  const decided = oldestFirst(matches.filter(isDecidedMatch));
  if (decided.length < COACH_MIN_DECIDED) return [];
  const notes: CoachNote[] = [];
  const field = fieldNote(matches, meta, mode ?? "bo3", context);
  if (field) notes.push(field);
  const split = sideboardSplit(matches);
  // The size of the swing decides whether it is worth a note; its sign, which note.
  if (split.matchesConsidered >= 3 && split.delta !== null && Math.abs(split.delta) >= SIDEBOARD_SWING) {
    notes.push({
      id: "sideboard",
      kind: split.delta > 0 ? "good" : "warning",
      label: split.delta > 0 ? "Boards well" : "Boards poorly",
      detail: `G1 ${percentLabel(split.g1.rate)} → post ${percentLabel(split.post.rate)} (${split.matchesConsidered} Bo3 matches)`,
      nav: "stats",
    });
  }
  if (notes.length < MAX_NOTES) {
    const runs = tenMatchRuns(decided);
    if (runs && runs.worst / 10 <= 0.3) {
      notes.push({ id: "cold-stretch", kind: "warning", label: "Cold stretch", detail: `Worst 10 · ${percentLabel(runs.worst / 10)} (${runs.worst}–${10 - runs.worst})`, nav: "stats" });
    } else if (runs && runs.best / 10 >= 0.7) {
      notes.push({ id: "hot-stretch", kind: "good", label: "Hot stretch", detail: `Best 10 · ${percentLabel(runs.best / 10)} (${runs.best}–${10 - runs.best})`, nav: "climb" });
    }
  }
  if (notes.length < MAX_NOTES) {
    const perDeck = new Map<string, TrackedMatch[]>();
    for (const m of matches) {
      if (!isDecidedMatch(m)) continue;
      const key = deckKey(m);
      const list = perDeck.get(key);
      if (list) list.push(m);
      else perDeck.set(key, [m]);
    }
    let main: [string, TrackedMatch[]] | null = null;
    for (const entry of perDeck) if (!main || entry[1].length > main[1].length) main = entry;
    if (main && main[1].length >= 8) {
      const r = matchRecord(main[1]);
      notes.push({
        id: "main-list",
        kind: r.rate! >= 0.55 ? "good" : r.rate! <= 0.45 ? "warning" : "neutral",
        label: `Main list: ${nameOf(main[0], matches)}`,
        detail: `${r.wins}–${r.losses} (${percentLabel(r.rate)}) over ${r.decided} games`,
        nav: "stats",
      });
    }
  }
  return notes.slice(0, MAX_NOTES);
}
