// The meta-share timeline of the Decks page: the last ~30 days of share of the board's first five
// decks, from the history file, and the biggest movers.
import { useEffect, useState } from "react";
import type { DeckEntry, FormatEntry, MetaHistory } from "../../meta/bundleTypes";
import { archetypeSeries, historyMovers, type SeriesPoint } from "../../meta/history";
import { fetchMetaHistory } from "../../meta/metaService";

export const TIMELINE_DECKS = 5;
export const TIMELINE_DAYS = 30;
export const TIMELINE_MOVERS = 4;

// Bar heights in percent of the row: max(8, pct / m × 100), m the row's largest share (at least 1).
export function barHeights(points: readonly SeriesPoint[]): number[] {
  const m = Math.max(1, ...points.map((p) => p.pct));
  return points.map((p) => Math.max(8, (p.pct / m) * 100));
}

// "+1.2pp", "-0.8pp": the change with a sign and one decimal.
export const signedDelta = (delta: number) => `${delta >= 0 ? "+" : ""}${delta.toFixed(1)}pp`;

// The movers worth a line: a change that prints as 0.0 (either sign) moved nothing a reader can see.
export function visibleMovers<T extends { delta: number }>(movers: readonly T[]): T[] {
  return movers.filter((m) => Number.isFinite(m.delta) && Math.abs(Number(m.delta.toFixed(1))) > 0);
}

export function MetaTimeline({ format, board, mode }: { format: FormatEntry; board: readonly DeckEntry[]; mode: string }) {
  const [history, setHistory] = useState<MetaHistory | undefined>(undefined);
  useEffect(() => {
    let alive = true;
    fetchMetaHistory().then(
      (h) => {
        if (alive) setHistory(h);
      },
      () => {},
    );
    return () => {
      alive = false;
    };
  }, []);
  if (!history || history.points.length === 0) return null;
  const decks = board.slice(0, TIMELINE_DECKS);
  const movers = visibleMovers(historyMovers(history.points, { format: format.id, mode, limit: TIMELINE_MOVERS }));
  return (
    <section className="meta-timeline" aria-label="Meta-share timeline">
      <div className="eyebrow">Meta-share timeline</div>
      <h3>
        {format.name} · {mode.toUpperCase()} · last ~30 days
      </h3>
      {decks.map((deck) => {
        const series = archetypeSeries(history.points, { format: format.id, mode, archetype: deck.archetype || deck.name, days: TIMELINE_DAYS });
        const last = series[series.length - 1];
        const value = last ? `${last.pct.toFixed(1)}%` : deck.metaShare !== undefined ? `${deck.metaShare}%` : "—";
        const heights = barHeights(series);
        return (
          <div key={deck.id} className="meta-timeline__row">
            <div className="meta-timeline__label">
              <span>{deck.name}</span>
              <span className="meta-timeline__value">{value}</span>
            </div>
            <div className="meta-timeline__bars">
              {series.length === 0 ? (
                <span className="meta-timeline__bar meta-timeline__bar--empty" />
              ) : (
                series.map((p, i) => <span key={p.date} className="meta-timeline__bar" style={{ height: `${heights[i]}%` }} title={`${p.date}: ${p.pct}%`} />)
              )}
            </div>
          </div>
        );
      })}
      {movers.length > 0 ? (
        <p className="meta-timeline__movers">
          Movers:{" "}
          {movers.map((m, i) => (
            <span key={m.archetype}>
              {i > 0 ? " · " : ""}
              <strong>{m.archetype}</strong> {signedDelta(m.delta)}
            </span>
          ))}
        </p>
      ) : null}
    </section>
  );
}
