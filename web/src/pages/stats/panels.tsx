import { queueLabel } from "../../tracker/queue";
import { rankLabel } from "../../tracker/rank";
import { percentLabel, verdictClass } from "../../tracker/records";
import { localDateTime, seasonLabel } from "../../tracker/time";
import { CountUp } from "./CountUp";
import { resultClass, resultWord } from "./resultWords";
import { WeekRecapShare } from "../../share/WeekRecapShare";
import type { BreakdownRow, Insight, QueueRow, SeasonStory, StatTiles as Tiles, TimeFilter, TodayTiles as Today } from "./statsModel";
import { foldSeasons, trendPoints } from "./statsModel";

// A bar filled to the record's rate, with "{w}W {l}L" and the percent.
export function RecordBar({ wins, losses, rate }: { wins: number; losses: number; rate: number | null }) {
  const width = Math.max(4, (rate ?? 0) * 100);
  const title = rate === null ? "No decided games yet" : `${wins}W–${losses}L · ${percentLabel(rate)} of decided games`;
  return (
    <span className="record-bar" title={title}>
      <span className="record-bar__track">
        <span className={`record-bar__fill ${verdictClass(rate)}`} style={{ width: `${width}%` }} />
      </span>
      <span className="record-bar__text">
        {`${wins}W ${losses}L`}
        {rate === null ? " —" : ` ${percentLabel(rate)}`}
      </span>
    </span>
  );
}

export function FilterBars(props: {
  seasons: readonly string[];
  timeFilter: TimeFilter;
  queues: readonly string[];
  queueFilter: string | null;
  onTime(filter: TimeFilter): void;
  onQueue(queue: string | null): void;
}) {
  const chip = (active: boolean, label: string, onClick: () => void, title?: string, key?: string) => (
    <button key={key ?? label} type="button" className={`chip${active ? " chip--active" : ""}`} aria-pressed={active} title={title} onClick={onClick}>
      {label}
    </button>
  );
  const fold = foldSeasons(props.seasons);
  const earlier = fold.folded.includes(props.timeFilter);
  return (
    <div className="filter-bars">
      <div className="chip-row chip-row--time" role="group" aria-label="Time">
        {chip(props.timeFilter === "today", "Today", () => props.onTime("today"), "Matches from the last 24 hours")}
        {fold.chips.map((key) => chip(props.timeFilter === key, seasonLabel(key), () => props.onTime(key), undefined, `season-${key}`))}
        {fold.folded.length > 0 ? (
          <select
            className={`chip chip--select${earlier ? " chip--active" : ""}`}
            aria-label="Earlier seasons"
            title={`${fold.folded.length} earlier ${fold.folded.length === 1 ? "season" : "seasons"}`}
            value={earlier ? props.timeFilter : ""}
            onChange={(e) => {
              if (e.target.value !== "") props.onTime(e.target.value);
            }}
          >
            <option value="">Earlier…</option>
            {fold.folded.map((key) => (
              <option key={key} value={key}>
                {seasonLabel(key)}
              </option>
            ))}
          </select>
        ) : null}
        {chip(props.timeFilter === "all", "All time", () => props.onTime("all"), "Every tracked match")}
      </div>
      {props.queues.length > 1 ? (
        <div className="chip-row" role="group" aria-label="Queue">
          {chip(props.queueFilter === null, "All queues", () => props.onQueue(null))}
          {props.queues.map((q) => chip(props.queueFilter === q, queueLabel(q), () => props.onQueue(q), undefined, `queue-${q}`))}
        </div>
      ) : null}
    </div>
  );
}

export function SeasonStoryPanel({ story, today, onOpenDeck }: { story: SeasonStory; today: boolean; onOpenDeck(key: string): void }) {
  const { record } = story;
  return (
    <section className="panel season-story">
      <p className="eyebrow">{today ? "Last 24 hours" : "Season story"}</p>
      <p className="season-story__line">
        <strong>{`${record.wins}W ${record.losses}L`}</strong>{" "}
        <span className={verdictClass(record.rate)}>{percentLabel(record.rate)}</span>
        {story.peak ? ` · peak ${rankLabel(story.peak)}` : ""}
        {story.bestDeck ? (
          <>
            {" · best "}
            <button type="button" className="link text-clip" onClick={() => onOpenDeck(story.bestDeck!.key)}>
              {story.bestDeck.name}
            </button>
            {` (${Math.round(story.bestDeck.rate * 100)}%)`}
          </>
        ) : null}
      </p>
      {today && story.games === 0 ? <p className="muted">No matches in the last 24 hours.</p> : null}
      <WeekRecapShare />
    </section>
  );
}

export function InsightChips({ chips, onOpenDeck }: { chips: readonly Insight[]; onOpenDeck(key: string): void }) {
  if (chips.length === 0) return null;
  return (
    <div className="insight-chips">
      {chips.map((c, i) =>
        c.deckKey !== null ? (
          <button key={i} type="button" className={`insight insight--${c.kind}`} onClick={() => onOpenDeck(c.deckKey!)}>
            <strong>{c.label}</strong> <span className="text-clip">{c.detail}</span>
          </button>
        ) : (
          <span key={i} className={`insight insight--${c.kind}`}>
            <strong>{c.label}</strong> <span className="text-clip">{c.detail}</span>
          </span>
        ),
      )}
    </div>
  );
}


// `countTitle` says what the match count covers where it is not the page's filters (a deck's detail).
export function StatTilesPanel({ tiles, countTitle }: { tiles: Tiles; countTitle?: string }) {
  const { record } = tiles;
  const n = tiles.lastResults.length;
  return (
    <div className="stat-tiles">
      <div className="tile" title={countTitle ?? `${tiles.count} matches in the current time / queue filter`}>
        <div className="tile__value">
          <CountUp value={tiles.count} />
        </div>
        <div className="tile__label">Matches</div>
      </div>
      <div
        className="tile"
        title={record.rate === null ? "No decided wins/losses yet" : `${record.wins}W–${record.losses}L · ${percentLabel(record.rate)} of decided games`}
      >
        <div className={`tile__value ${record.rate === null ? "" : verdictClass(record.rate)}`}>
          {record.rate === null ? "—" : <CountUp value={record.rate * 100} decimals={1} suffix="%" />}
        </div>
        <div className="tile__label">{`Win rate · ${record.wins}W ${record.losses}L`}</div>
      </div>
      <div className="tile" title="Most recent results left-to-right (newest first). Hover a dot for opponent.">
        <div className="tile__value result-dots">
          {n === 0
            ? "—"
            : tiles.lastResults.map((m) => (
                <span
                  key={m.matchId}
                  className={`result-dot result-dot--${resultClass(m.result)}`}
                  title={`${resultWord(m.result)} vs ${m.opponentName ?? "?"} · ${localDateTime(m.endedAt)}${m.deckName ? ` · ${m.deckName}` : ""}`}
                />
              ))}
        </div>
        <div className="tile__label">{n === 0 ? "Last 10" : `Last ${Math.min(10, n)} · newest first`}</div>
      </div>
      <div
        className="tile"
        title={tiles.lastRank ? `Constructed rank stamp from your latest ranked match: ${tiles.lastRank}` : "No rank stamp on recent matches yet"}
      >
        <div className="tile__value text-clip">{tiles.lastRank ?? "—"}</div>
        <div className="tile__label">Rank at last match</div>
      </div>
    </div>
  );
}

export function TodayTilesPanel({ today }: { today: Today | null }) {
  if (!today) return null;
  const t = today.today;
  const pct = percentLabel(t.rate);
  const s = today.streak;
  const last = today.trend[today.trend.length - 1];
  return (
    <div className="stat-tiles stat-tiles--today">
      <div className="tile" title={t.decided > 0 ? `Today: ${t.wins}W–${t.losses}L · ${pct}` : "No decided games today yet"}>
        <div className="tile__value">{t.decided > 0 ? `${t.wins}W ${t.losses}L` : "—"}</div>
        <div className="tile__label">{t.decided > 0 ? `Today · ${pct}` : "Today · no games yet"}</div>
      </div>
      <div className="tile" title={s ? `Current ${s.result} streak of ${s.count} (most recent match first)` : "No active win/loss streak"}>
        <div className="tile__value">{s ? `${s.result === "win" ? "W" : "L"}${s.count}` : "—"}</div>
        <div className="tile__label">{s ? (s.result === "win" ? "Win streak — keep it rolling" : "Loss streak — shake it off") : "Streak"}</div>
      </div>
      {today.trend.length >= 5 ? (
        <div className="tile" title="Rolling win rate over your last 10 decided games">
          <svg viewBox="0 0 220 44" width="220" height="44" role="img" aria-label={`Rolling win rate, currently ${percentLabel(last)}`}>
            <line x1="3" x2="217" y1="22" y2="22" className="trend__mid" />
            <polyline points={trendPoints(today.trend)} className={`trend__line ${verdictClass(last)}`} fill="none" />
          </svg>
          <div className="tile__label">Win rate trend · rolling 10</div>
        </div>
      ) : null}
    </div>
  );
}

export function QueueRecordPanel({ rows }: { rows: readonly QueueRow[] }) {
  if (rows.length === 0) return null;
  return (
    <section className="panel">
      <p className="eyebrow">By queue</p>
      <h3>
        Your record per Arena queue<span className="muted"> · decided matches only</span>
      </h3>
      <table className="table">
        <thead>
          <tr>
            <th>Queue</th>
            <th>Record</th>
            <th>WR</th>
            <th>Bo3 share</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => (
            <tr key={r.eventId}>
              <td>{r.label}</td>
              <td>{`${r.wins}–${r.losses}`}</td>
              <td className={verdictClass(r.rate)}>{percentLabel(r.rate)}</td>
              <td>{percentLabel(r.bo3Share)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

export function BreakdownPanel({ rows }: { rows: readonly BreakdownRow[] }) {
  if (rows.length === 0) return null;
  return (
    <section className="panel">
      <h3>Win rate breakdown</h3>
      <ul className="breakdown">
        {rows.map((r, i) => (
          <li key={`${r.label}-${i}`}>
            <span className="breakdown__label text-clip">{r.label}</span>
            <RecordBar wins={r.wins} losses={r.losses} rate={r.rate} />
          </li>
        ))}
      </ul>
    </section>
  );
}
