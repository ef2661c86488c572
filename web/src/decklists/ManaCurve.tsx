import type { DeckRow } from "./decklistRows";
import { rowKind } from "./decklistRows";

// Copies of the non-land rows per mana value 0-7 ("7+" for 7 and more); unknown values count as 0.
export function curveCounts(rows: readonly DeckRow[]): number[] {
  const counts = new Array<number>(8).fill(0);
  for (const r of rows) {
    if (rowKind(r.card) === "land") continue;
    const cmc = typeof r.card?.cmc === "number" && Number.isFinite(r.card.cmc) ? r.card.cmc : 0;
    counts[Math.min(7, Math.max(0, Math.floor(cmc)))] += r.count;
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
