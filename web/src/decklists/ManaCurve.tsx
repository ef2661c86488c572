import type { DeckRow } from "./decklistRows";
import { manaColumn, rowKind } from "./decklistRows";

// Copies of the non-land rows per mana value 0-7 ("7+" for 7 and more); a card whose mana value is not
// known stays out of the curve rather than counting as a 0.
export function curveCounts(rows: readonly DeckRow[]): number[] {
  const counts = new Array<number>(8).fill(0);
  for (const r of rows) {
    if (rowKind(r.card) === "land") continue;
    const v = manaColumn(r);
    if (v !== undefined) counts[v] += r.count;
  }
  return counts;
}

// Bars of the mana curve of the rows' spells.
export function ManaCurve({ rows }: { rows: readonly DeckRow[] }) {
  const counts = curveCounts(rows);
  const top = Math.max(1, ...counts);
  return (
    <div className="mana-curve" role="img" aria-label={`Mana curve ${counts.join(" ")}`}>
      {counts.map((n, v) => (
        <span key={v} className="mana-curve__bar" title={`${n} ${n === 1 ? "card" : "cards"} at ${v === 7 ? "7+" : v}`}>
          <span className="mana-curve__fill" style={{ height: `${(n / top) * 100}%` }} />
          <span className="mana-curve__label">{v === 7 ? "7+" : v}</span>
        </span>
      ))}
    </div>
  );
}
