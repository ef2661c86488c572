import { DRAG_ATTR } from "./dragRegion";
import type { WinRecord } from "./overlayModel";
import type { Summary } from "./postMatchSummary";
import { GRAPH_H, GRAPH_W, sparkLine, sparkPoints } from "./postMatchSummary";

const resultClass = (r: string) => (r === "win" || r === "loss" ? r : "other");

// The summary that replaces the card lists once a match has ended.
export function PostMatchSummary(props: { summary: Summary; season: WinRecord; archetype?: string }) {
  const { summary, season, archetype } = props;
  const drag = { [DRAG_ATTR]: "deep" };
  const queue = summary.queueKind === "ranked" ? "Ranked" : summary.queueKind === "unranked" ? "Unranked" : undefined;
  const seasonGames = season.wins + season.losses > 0;
  const graph = summary.graph;
  const points = graph ? sparkPoints(graph.values, graph.low, graph.high) : [];
  return (
    <div className="overlay-summary" {...drag}>
      <div className="overlay-summary__chips">
        {queue && (
          <span className={`chip queue-${summary.queueKind}`} title={summary.queueLabel}>
            {queue}
          </span>
        )}
        {seasonGames && (
          <span className="chip" title={`This season on this deck: ${season.wins}–${season.losses} · ${season.wr ?? 0}%`}>
            Season {season.wins}–{season.losses} · {season.wr ?? 0}%
          </span>
        )}
        {summary.session && (
          <span className="chip" title="Current play session (gaps under 3h)">
            Session {summary.session.wins}–{summary.session.losses}
          </span>
        )}
        {archetype && (
          <span className="chip" title="Opponent deck inferred from cards seen">
            vs {archetype}
          </span>
        )}
      </div>
      {summary.form && (
        <div className="overlay-summary__form" title={summary.form.title}>
          {summary.form.results.map((r, i) => (
            <span key={i} className={`form-dot is-${resultClass(r)}`} />
          ))}
          <span className="overlay-summary__form-text">{summary.form.text}</span>
        </div>
      )}
      {!graph ? (
        <div className="overlay-summary__empty">Progression graph starts on your second game with this deck</div>
      ) : (
        <figure className={`overlay-summary__graph kind-${graph.kind}`} title={graph.hint}>
          <svg width={GRAPH_W} height={GRAPH_H} viewBox={`0 0 ${GRAPH_W} ${GRAPH_H}`} role="img" aria-label={graph.hint}>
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
