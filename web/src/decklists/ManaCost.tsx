// A mana cost as pips: the five colours as coloured pips, every other symbol as a generic pip with its text.
import { costGroups } from "../cards/manaCost";
import { pipClass } from "../cards/pips";

// The braced symbols of a cost, in order and as written; empty ones and any longer than eight
// characters are no pip.
export function manaSymbols(cost: string | null | undefined): string[] {
  return costGroups(String(cost ?? "")).filter((s) => s.length >= 1 && s.length <= 8);
}

// Pips for a mana cost, labelled "Mana cost {cost}"; nothing for an empty cost.
export function ManaCost({ cost }: { cost: string | null | undefined }) {
  const symbols = manaSymbols(cost);
  if (symbols.length === 0) return null;
  return (
    <span className="mana-cost" role="img" aria-label={`Mana cost ${cost}`} title={`Mana cost ${cost}`}>
      {symbols.map((s, i) =>
        pipClass(s.toUpperCase()) !== "pip-c" ? (
          <span key={i} className={`pip ${pipClass(s.toUpperCase())}`} />
        ) : (
          <span key={i} className="pip pip-generic">
            {s}
          </span>
        ),
      )}
    </span>
  );
}
