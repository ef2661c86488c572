// The lines a view shows about card names it is still looking up or could not find.

// "Resolving 1 card name…" / "Resolving 3 card names…".
export function resolvingLine(n: number): string {
  return `Resolving ${n} card ${n === 1 ? "name" : "names"}…`;
}

// "1 card not found" / "3 cards not found": ids no source knew once the lookups ended.
export function notFoundLine(n: number): string {
  return `${n} ${n === 1 ? "card" : "cards"} not found`;
}

// Why "Copy decklist" stays off with cards that could not be named.
export function notFoundCopyHint(n: number): string {
  return `${notFoundLine(n)} — a copy would leave ${n === 1 ? "it" : "them"} out, so copying is off`;
}

// Why names are missing while the card service is out: no wait mends it, so every view says this.
export const NAMES_UNAVAILABLE = "Card names unavailable — the card service could not be reached";

// Cards left unnamed because the card service was out: the names are unavailable, not unknown.
export function unavailableLine(n: number): string {
  return `${NAMES_UNAVAILABLE}, so ${n} ${n === 1 ? "card shows" : "cards show"} by number for now`;
}
