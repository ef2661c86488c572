import { useLayoutEffect, useRef, useState } from "react";
import { useLocale } from "../i18n";
import { DRAG_ATTR } from "./dragRegion";
import type { WinRecord } from "./overlayModel";
import type { Summary } from "./postMatchSummary";
import { GRAPH_H, GRAPH_W, sparkLine, sparkPoints } from "./postMatchSummary";

const resultClass = (r: string) => (r === "win" || r === "loss" ? r : "other");

// The width an element is drawn at, following its changes; `fallback` until it is known. `present`
// tells when the element comes and goes.
function useDrawnWidth(fallback: number, present: boolean) {
  const ref = useRef<HTMLElement>(null);
  const [width, setWidth] = useState(fallback);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const read = () => {
      const w = Math.floor(el.getBoundingClientRect().width);
      if (w > 0) setWidth(w);
    };
    read();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(read);
    observer.observe(el);
    return () => observer.disconnect();
  }, [present]);
  return [ref, width] as const;
}

// The summary that replaces the card lists once a match has ended. The match's queue is named in the
// header above it; the sparkline spans the summary's width, under it its first, kind and last labels.
export function PostMatchSummary(props: { summary: Summary; season: WinRecord; archetype?: string }) {
  const { summary, season, archetype } = props;
  const { t } = useLocale();
  const drag = { [DRAG_ATTR]: "deep" };
  const graph = summary.graph;
  const [figureRef, width] = useDrawnWidth(GRAPH_W, graph !== undefined);
  const seasonGames = season.wins + season.losses > 0;
  const points = graph ? sparkPoints(graph.values, graph.low, graph.high, width) : [];
  const seasonValues = { wins: season.wins, losses: season.losses, wr: season.wr ?? 0 };
  return (
    <div className="overlay-summary" {...drag}>
      {(seasonGames || summary.session || archetype) && (
        <div className="overlay-summary__chips">
          {seasonGames && (
            <span className="overlay-chip" title={t("summary.seasonTitle", seasonValues)}>
              {t("summary.season", seasonValues)}
            </span>
          )}
          {summary.session && (
            <span className="overlay-chip" title={t("summary.sessionTitle")}>
              {t("summary.session", { wins: summary.session.wins, losses: summary.session.losses })}
            </span>
          )}
          {archetype && (
            <span className="overlay-chip" title={t("summary.versusTitle")}>
              {t("summary.versus", { arch: archetype })}
            </span>
          )}
        </div>
      )}
      {summary.form && (
        <div className="overlay-summary__form" title={summary.form.title}>
          {summary.form.results.map((r, i) => (
            <span key={i} className={`form-dot is-${resultClass(r)}`} />
          ))}
          <span className="overlay-summary__form-text">{summary.form.text}</span>
        </div>
      )}
      {!graph ? (
        <div className="overlay-summary__empty">{t("summary.noGraph")}</div>
      ) : (
        <figure ref={figureRef} className={`overlay-summary__graph kind-${graph.kind}`} title={graph.hint}>
          <svg width={width} height={GRAPH_H} viewBox={`0 0 ${width} ${GRAPH_H}`} role="img" aria-label={graph.hint}>
            <polyline className="spark-line" fill="none" points={sparkLine(points)} />
            {points.map((p, i) => (
              <circle
                key={i}
                className={`spark-dot is-${resultClass(graph.results[i] ?? "")}`}
                cx={p.x.toFixed(1)}
                cy={p.y.toFixed(1)}
                r={i === points.length - 1 ? 2.6 : 1.5}
              />
            ))}
          </svg>
          <figcaption className="overlay-summary__labels">
            <span>{graph.firstLabel}</span>
            <span className="kind">{graph.kindLabel}</span>
            <span>{graph.lastLabel}</span>
          </figcaption>
        </figure>
      )}
    </div>
  );
}
