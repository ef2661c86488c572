// The opponent's revealed cards of one match, as the expanded row lists them.
import type { CardFact } from "../../tracker/cardFacts";
import { isLandName } from "./signatureCards";

export interface RevealedCard {
  grpId: number;
  copies: number;
  card: CardFact | undefined;
}

// Distinct seen ids with their copies; resolved before unresolved, non-lands before lands, more copies
// first, then by name.
export function revealedCards(seen: readonly number[], lookup: (id: number) => CardFact | undefined): RevealedCard[] {
  const copies = new Map<number, number>();
  for (const id of seen) copies.set(id, (copies.get(id) ?? 0) + 1);
  const rows = [...copies.entries()].map(([grpId, n]) => ({ grpId, copies: n, card: lookup(grpId) }));
  const rank = (r: RevealedCard) => (r.card ? (isLandName(r.card.name) ? 1 : 0) : 2);
  return rows.sort(
    (a, b) => rank(a) - rank(b) || b.copies - a.copies || (a.card?.name ?? "").localeCompare(b.card?.name ?? "") || 0,
  );
}

// The heading of the read: "{d} cards revealed", the copies when more, and how many still resolve.
export function revealedHeading(rows: readonly RevealedCard[]): string {
  const distinct = rows.length;
  const copies = rows.reduce((n, r) => n + r.copies, 0);
  const resolving = rows.filter((r) => !r.card).length;
  let text = `${distinct} ${distinct === 1 ? "card" : "cards"} revealed`;
  if (copies > distinct) text += ` · ${copies} copies`;
  if (resolving > 0) text += ` · ${resolving} resolving`;
  return text;
}

// Arena import text of the resolved cards: "Deck" and one "{copies} {name}" line each.
export function revealedImportText(rows: readonly RevealedCard[]): string {
  const lines = ["Deck"];
  for (const r of rows) if (r.card) lines.push(`${r.copies} ${frontFace(r.card.name)}`);
  return lines.join("\n");
}

// Two-faced names keep the front face; split cards ("Fire // Ice") keep both.
function frontFace(name: string): string {
  const faces = name.split(" // ");
  if (faces.length < 2) return name;
  const simple = faces.every((f) => /^[\p{L}'-]+$/u.test(f.trim()));
  return simple ? name : faces[0].trimEnd();
}
