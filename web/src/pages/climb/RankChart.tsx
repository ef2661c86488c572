// The rank chart in plain SVG: the path coloured by deck, the marked dots, the pulsing "now", the peak,
// and a hover that finds the nearest sample by binary search. Each deck's line and dots are one path
// apiece, so thousands of samples stay a handful of elements for the view to lay out and paint.
import { memo, useMemo, useRef, useState } from "react";
import { rankLabel } from "../../tracker/rank";
import { UNKNOWN_DECK, type RankSample } from "./climbModel";
import { CHART, chartGeometry, hoverBox, hoverLines, nearestPointIndex, BASELINE, type ChartGeometry } from "./rankChart";

interface Props {
  samples: readonly RankSample[];
  highlighted: string | null;
  onOpenDeck(key: string): void;
}

// A date label near either edge of the plot runs inward, so it stays inside the drawing.
const DATE_EDGE = 40;
const dateAnchor = (x: number) => (x < CHART.left + DATE_EDGE ? "start" : x > CHART.width - CHART.right - DATE_EDGE ? "end" : "middle");

// The drawing that only changes with the samples and the highlight; a hover leaves it alone.
const ChartBody = memo(function ChartBody({ geometry, highlighted, onOpenDeck }: { geometry: ChartGeometry; highlighted: string | null; onOpenDeck(key: string): void }) {
  const g = geometry;
  return (
    <>
      <defs>
        <linearGradient id="climb-area" x1="0" x2="0" y1="0" y2="1">
          <stop offset="0%" stopColor="var(--color-gold-400)" stopOpacity="0.28" />
          <stop offset="100%" stopColor="var(--color-gold-400)" stopOpacity="0" />
        </linearGradient>
      </defs>
      {g.hGrid.map((l) => (
        <g key={`h${l.at}`} className="climb-chart__grid">
          <line x1={CHART.left} x2={CHART.width - CHART.right} y1={l.at} y2={l.at} />
          <text x={CHART.left - 6} y={l.at + 3} textAnchor="end">
            {l.label}
          </text>
        </g>
      ))}
      {g.vGrid.map((l, i) => (
        <text key={`v${i}`} className="climb-chart__date" x={l.at} y={CHART.height - 8} textAnchor={dateAnchor(l.at)}>
          {l.label}
        </text>
      ))}
      {g.area ? <path className="climb-chart__area" d={g.area} fill="url(#climb-area)" /> : null}
      {g.segmentPaths.map((p) => {
        const dim = highlighted !== null && p.deckKey !== highlighted;
        return <path key={p.deckKey} d={p.d} fill="none" stroke={p.colour} strokeWidth={dim ? 1.5 : 3} strokeOpacity={dim ? 0.25 : 0.9} strokeLinecap="round" />;
      })}
      {g.dotPaths.map((p) => (
        <path
          key={p.deckKey}
          className="climb-chart__dot"
          d={p.d}
          fill={p.colour}
          opacity={highlighted !== null && p.deckKey !== highlighted ? 0.3 : 1}
          onClick={() => onOpenDeck(p.deckKey)}
        />
      ))}
      {g.peak && g.peakLabel ? (
        <g className="climb-chart__peak">
          <circle cx={g.peak.x} cy={g.peak.y} r={4.5} />
          <text x={g.peakLabel.x} y={g.peakLabel.y} textAnchor={g.peakLabel.anchor}>
            peak
          </text>
        </g>
      ) : null}
      {g.now ? (
        <g className="climb-chart__now" onClick={() => onOpenDeck(g.now!.deckKey)}>
          <circle className="climb-chart__pulse" cx={g.now.x} cy={g.now.y} r={9} fill={g.now.colour} />
          <circle cx={g.now.x} cy={g.now.y} r={4.5} fill={g.now.colour} />
        </g>
      ) : null}
    </>
  );
});

export function RankChart({ samples, highlighted, onOpenDeck }: Props) {
  const geometry = useMemo(() => chartGeometry(samples), [samples]);
  const [hover, setHover] = useState(-1);
  const [remembered, setRemembered] = useState<string | null>(null);
  const svg = useRef<SVGSVGElement | null>(null);
  if (samples.length === 0) {
    return <p className="muted climb-chart__empty">No rank samples yet — Arena only stamps rank on some matches. Keep laddering with detailed logs on.</p>;
  }
  const onMove = (e: React.PointerEvent<SVGSVGElement>) => {
    const el = svg.current;
    if (!el) return;
    const box = el.getBoundingClientRect();
    const x = box.width > 0 ? ((e.clientX - box.left) / box.width) * CHART.width : 0;
    const index = nearestPointIndex(geometry.points, x);
    if (index === hover) return;
    setHover(index);
    if (index >= 0) setRemembered(geometry.points[index].sample.deckKey);
  };
  const point = hover >= 0 ? geometry.points[hover] : null;
  const lines = point ? hoverLines(point.sample) : [];
  const box = point ? hoverBox(point, lines) : null;
  const inSeries = (key: string | null) => key !== null && samples.some((s) => s.deckKey === key);
  let target: RankSample | undefined;
  if (inSeries(remembered)) target = [...samples].reverse().find((s) => s.deckKey === remembered);
  else target = [...samples].reverse().find((s) => s.deckName !== "" || s.deckKey !== "unknown");
  return (
    <div className="climb-chart">
      <svg
        ref={svg}
        viewBox={`0 0 ${CHART.width} ${CHART.height}`}
        role="img"
        aria-label={`Rank over time, now ${rankLabel(samples[samples.length - 1].rank)}`}
        onPointerMove={onMove}
        onPointerLeave={() => setHover(-1)}
      >
        <ChartBody geometry={geometry} highlighted={highlighted} onOpenDeck={onOpenDeck} />
        {point && box ? (
          <g className="climb-chart__hover" pointerEvents="none">
            <line x1={point.x} x2={point.x} y1={CHART.top} y2={BASELINE} />
            <circle cx={point.x} cy={point.y} r={5} />
            <rect x={box.x} y={box.y} width={box.width} height={box.height} rx={6} />
            {box.lines.map((l, i) => (
              <text key={i} x={box.x + 8} y={box.y + 18 + i * 14}>
                {l}
              </text>
            ))}
          </g>
        ) : null}
      </svg>
      {target ? (
        <button
          type="button"
          className="btn btn--small climb-chart__open"
          title="Hover the curve to switch decks, then click to open that deck in My Stats"
          onClick={() => onOpenDeck(target!.deckKey)}
        >
          {`Open ${target.deckName !== "" ? target.deckName : UNKNOWN_DECK} stats →`}
        </button>
      ) : null}
    </div>
  );
}
