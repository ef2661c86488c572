// The opponent's revealed cards of one match, as the expanded row lists them.
import type { CardFact } from "../../tracker/cardFacts";
import { displayCardName } from "../../decklists/importText";
import { copiesById } from "../../decklists/trackedLists";
import { isLandName } from "../../cards/landNames";

export interface RevealedCard {
  grpId: number;
  copies: number;
  card: CardFact | undefined;
}

// Distinct seen ids with their copies; resolved before unresolved, non-lands before lands, more copies
// first, then by name.
export function revealedCards(seen: readonly number[], lookup: (id: number) => CardFact | undefined): RevealedCard[] {
  const rows = [...copiesById(seen).entries()].map(([grpId, n]) => ({ grpId, copies: n, card: lookup(grpId) }));
  const rank = (r: RevealedCard) => (r.card ? (isLandName(r.card.name) ? 1 : 0) : 2);
  return rows.sort(
    (a, b) => rank(a) - rank(b) || b.copies - a.copies || (a.card?.name ?? "").localeCompare(b.card?.name ?? "") || 0,
  );
}

// The heading of the read: "{d} cards revealed", the copies when more, how many still resolve and,
// once their lookups ended, how many no source knew.
export function revealedHeading(rows: readonly RevealedCard[], settled: (id: number) => boolean = () => false): string {
  const distinct = rows.length;
  const copies = rows.reduce((n, r) => n + r.copies, 0);
  const unnamed = rows.filter((r) => !r.card);
  const notFound = unnamed.filter((r) => settled(r.grpId)).length;
  const resolving = unnamed.length - notFound;
  let text = `${distinct} ${distinct === 1 ? "card" : "cards"} revealed`;
  if (copies > distinct) text += ` · ${copies} copies`;
  if (resolving > 0) text += ` · ${resolving} resolving`;
  if (notFound > 0) text += ` · ${notFound} not found`;
  return text;
}

// Arena import text of the resolved cards: "Deck" and one "{copies} {name}" line each.
export function revealedImportText(rows: readonly RevealedCard[]): string {
  const lines = ["Deck"];
  for (const r of rows) if (r.card) lines.push(`${r.copies} ${displayCardName(r.card.name, { typeLine: r.card.typeLine })}`);
  return lines.join("\n");
}


