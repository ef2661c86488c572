// A mana cost as pips: the five colours as coloured pips, every other symbol as a generic pip with its text.
import { pipClass } from "../cards/pips";

// The braced symbols of a cost, in order.
export function manaSymbols(cost: string | null | undefined): string[] {
  return [...String(cost ?? "").matchAll(/\{([^}]{1,8})\}/g)].map((m) => m[1]);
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
