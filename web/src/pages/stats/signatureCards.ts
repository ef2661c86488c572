// Signature cards of a deck: its most-copied named cards, lands after everything else.
import { copiesById } from "../../decklists/trackedLists";
import type { CardFact } from "../../tracker/cardFacts";
import { isLandName } from "../../cards/landNames";

// The ids of a list by copies (most first, then id), at most `limit` of them.
export function mostCopied(ids: readonly number[], limit: number): number[] {
  return [...copiesById(ids).entries()]
    .sort((a, b) => b[1] - a[1] || a[0] - b[0])
    .slice(0, limit)
    .map(([id]) => id);
}

// Up to `n` signature cards: most-copied ids with a resolved name, land names after the others.
export function signatureCards(ids: readonly number[], cards: ReadonlyMap<number, CardFact>, n = 4): CardFact[] {
  const named = mostCopied(ids, Number.MAX_SAFE_INTEGER)
    .map((id) => cards.get(id))
    .filter((c): c is CardFact => c !== undefined && typeof c.name === "string" && c.name !== "");
  const spells = named.filter((c) => !isLandName(c.name));
  const lands = named.filter((c) => isLandName(c.name));
  return [...spells, ...lands].slice(0, n);
}
