// The Climb page's lists: the stretches of the climb, recent form, the comparison with the previous
// season and the decks that climbed.
import { useState } from "react";
import { useAppStore } from "../../store";
import { deckKey, isDecidedMatch, percentLabel } from "../../tracker/records";
import { parseRank, rankLabel, type RankRecord } from "../../tracker/rank";
import { localDateTime, relativeTime, seasonLabel } from "../../tracker/time";
import { RecordBar } from "../stats/panels";
import { deckColour, type ClimbModel, type DeckClimbRow, type Stretch } from "./climbModel";

// A number of steps: whole, or with one decimal.
export const stepsText = (n: number) => String(Math.round(n * 10) / 10);

// "1 step" / "2 steps" / "0.5 steps" (with `word` before "step"), the number as shown deciding.
export function stepCount(n: number, word = ""): string {
  const text = stepsText(n);
  return `${text} ${word}${text === "1" || text === "-1" ? "step" : "steps"}`;
}

// The net change of a deck's climb row: "▲ 1 step", "▼ 2.5 steps" or "· flat".
export function deckStepChange(delta: number): string {
  return delta === 0 ? "· flat" : `${delta > 0 ? "▲" : "▼"} ${stepCount(Math.abs(delta))}`;
}

// "{start} → {end}", the end alone when there is one stamp (or both are one rank), else none.
export function rankRange(start: RankRecord | null, end: RankRecord | null): string | null {
  const last = end ?? start;
  if (!last) return null;
  if (start && end && rankLabel(start) !== rankLabel(end)) return `${rankLabel(start)} → ${rankLabel(end)}`;
  return rankLabel(last);
}

export function deltaMark(delta: number | null): { text: string; title: string; kind: "none" | "flat" | "up" | "down" } {
  if (delta === null) return { text: "—", title: "No rank delta for this stretch", kind: "none" };
  if (delta === 0) return { text: "flat", title: "Rank flat across this stretch", kind: "flat" };
  const n = Math.abs(delta);
  const steps = stepCount(n, "rank ");
  return delta > 0 ? { text: `▲ ${stepsText(n)}`, title: `Gained ${steps}`, kind: "up" } : { text: `▼ ${stepsText(n)}`, title: `Lost ${steps}`, kind: "down" };
}

const gamesWord = (n: number) => `${n} ${n === 1 ? "game" : "games"}`;
const rateOf = (w: number, l: number) => (w + l > 0 ? w / (w + l) : null);

interface HoverProps {
  highlighted: string | null;
  onHover(key: string | null): void;
  onOpenDeck(key: string): void;
}

function LegRow({ stretch, index, now, highlighted, onHover, onOpenDeck }: { stretch: Stretch; index: number; now: number } & HoverProps) {
  const range = rankRange(stretch.startRank, stretch.endRank);
  const mark = deltaMark(stretch.delta);
  const colour = deckColour(stretch.deckKey);
  const title = [
    stretch.deckName,
    range ?? "No rank stamp",
    `${stretch.wins}W–${stretch.losses}L${stretch.rate !== null ? ` · ${percentLabel(stretch.rate)}` : ""}`,
    `${gamesWord(stretch.matches)} this stretch`,
    `Ended ${localDateTime(stretch.endAt)}`,
    "Click to open this deck in My Stats",
  ].join(" · ");
  return (
    <li
      className={`climb-leg${highlighted === stretch.deckKey ? " is-highlighted" : ""}`}
      data-deck={stretch.deckKey}
      title={title}
      onMouseEnter={() => onHover(stretch.deckKey)}
      onMouseLeave={() => onHover(null)}
    >
      <button type="button" className="climb-leg__button" onClick={() => onOpenDeck(stretch.deckKey)}>
        <span className="climb-leg__index" style={{ background: colour }} title={`Stretch #${index}`}>
          {index}
        </span>
        <span className="climb-leg__name">
          <bdi>{stretch.deckName}</bdi>
        </span>
        <span className="climb-leg__range" title="Rank stamps at the start and end of this stretch">
          {range ?? "No rank stamp"}
        </span>
        <span className="climb-leg__record">
          {`${stretch.wins}W ${stretch.losses}L ${percentLabel(stretch.rate)} · ${gamesWord(stretch.matches)} · ${relativeTime(stretch.endAt, now)}`}
        </span>
        <span className={`climb-delta climb-delta--${mark.kind}`} title={mark.title}>
          {mark.text}
        </span>
      </button>
    </li>
  );
}

const RECENT_LEGS = 10;

export function ClimbPath({ model, now, ...hover }: { model: ClimbModel; now: number } & HoverProps) {
  const newestFirst = useAppStore((s) => s.prefs.climbNewestFirst);
  const setNewestFirst = useAppStore((s) => s.setClimbNewestFirst);
  const [expanded, setExpanded] = useState(false);
  const legs = model.stretches.map((stretch, i) => ({ stretch, index: i + 1 }));
  if (legs.length === 0) return null;
  const ordered = newestFirst ? [...legs].reverse() : legs;
  const shown = expanded || ordered.length <= RECENT_LEGS ? ordered : newestFirst ? ordered.slice(0, RECENT_LEGS) : ordered.slice(-RECENT_LEGS);
  const from = model.start ? rankLabel(model.start.rank) : "start";
  const to = model.current ? rankLabel(model.current.rank) : "now";
  return (
    <section className="panel climb-path">
      <header className="climb-path__head">
        <h3>Climb path</h3>
        <div className="chip-row" role="group" aria-label="Order">
          <button type="button" className={`chip${newestFirst ? " chip--active" : ""}`} aria-pressed={newestFirst} title="Latest stretch on top (remembered)" onClick={() => setNewestFirst(true)}>
            Newest first
          </button>
          <button type="button" className={`chip${!newestFirst ? " chip--active" : ""}`} aria-pressed={!newestFirst} title="Season start on top — read the story in order (remembered)" onClick={() => setNewestFirst(false)}>
            Oldest first
          </button>
        </div>
      </header>
      <p className="muted small">{`What you piloted from ${from} to ${to} — click any stretch for full deck stats.`}</p>
      <ol className="climb-legs">
        {shown.map(({ stretch, index }) => (
          <LegRow key={index} stretch={stretch} index={index} now={now} {...hover} />
        ))}
      </ol>
      {ordered.length > RECENT_LEGS ? (
        <button type="button" className="link" onClick={() => setExpanded((e) => !e)}>
          {expanded ? "Show recent only" : `Show all ${ordered.length} stretches`}
        </button>
      ) : null}
    </section>
  );
}

export function RecentForm({ model, onOpenDeck }: { model: ClimbModel; onOpenDeck(key: string): void }) {
  const recent = model.ordered.filter(isDecidedMatch).slice(-10).reverse();
  if (recent.length === 0) return null;
  const wins = recent.filter((m) => m.result === "win").length;
  const losses = recent.length - wins;
  const streak = model.streak;
  return (
    <section className="panel climb-form">
      <h3>{`Recent form · last ${recent.length}`}</h3>
      <div className="result-dots">
        {recent.map((m) => {
          const deck = typeof m.deckName === "string" && m.deckName.trim() !== "" ? m.deckName.trim() : "?";
          const rank = parseRank(m.myRank);
          return (
            <button
              key={m.matchId}
              type="button"
              className={`result-dot result-dot--${m.result}`}
              title={`${m.result === "win" ? "Win" : "Loss"} · ${deck} · ${rank ? rankLabel(rank) : "no rank"} · ${localDateTime(m.endedAt)} — open deck`}
              onClick={() => onOpenDeck(deckKey(m))}
            />
          );
        })}
        <span className="climb-form__record">{`${wins}W ${losses}L ${percentLabel(rateOf(wins, losses))}`}</span>
        {streak && streak.count >= 2 ? (
          <span className={`badge climb-streak climb-streak--${streak.result}`} title={`Current ${streak.result} streak of ${streak.count}`}>
            {`${streak.count}${streak.result === "win" ? "W" : "L"} streak`}
          </span>
        ) : null}
      </div>
      {streak && streak.result === "loss" && streak.count >= 3 ? (
        <p className="muted small">{`${streak.count} losses in a row — the ladder protects your rank inside a tier, but a short break or a deck switch often resets tilt better than one more queue.`}</p>
      ) : null}
      {streak && streak.result === "win" && streak.count >= 3 && streak.count === model.longestWinRun ? (
        <p className="muted small">{`${streak.count}-win streak — your best run this range. Ride it.`}</p>
      ) : null}
    </section>
  );
}

export interface ChangeCell {
  label: string;
  now: string;
  change: string;
  kind: "good" | "bad" | "muted";
  title: string;
}

function changeCell(label: string, now: string, change: number | null, suffix: string): ChangeCell {
  const text = change === null ? "—" : `${change > 0 ? "+" : ""}${change}${suffix ? ` ${suffix}` : ""}`;
  const kind = change === null || change === 0 ? "muted" : change > 0 ? "good" : "bad";
  return { label, now, change: text, kind, title: `${label}: ${now}${change === null ? "" : ` (${text} vs previous season)`}` };
}

// The three cells comparing a season with the one before it.
export function previousSeasonCells(model: ClimbModel): ChangeCell[] | null {
  const prev = model.previous;
  if (!prev || model.filter === "all") return null;
  const rate = model.record.rate;
  if (model.record.decided === 0 && prev.rate === null) return null;
  const peak = model.peak?.rank.score ?? null;
  return [
    changeCell("Win rate", percentLabel(rate), rate !== null && prev.rate !== null ? Math.round((rate - prev.rate) * 100) : null, "pts"),
    changeCell("Peak rank", model.peak ? rankLabel(model.peak.rank) : "—", peak !== null && prev.peakScore !== null ? Math.round((peak - prev.peakScore) * 10) / 10 : null, "steps"),
    changeCell("Games", String(model.record.decided), model.record.decided - (prev.wins + prev.losses), ""),
  ];
}

export function PreviousSeason({ model, now }: { model: ClimbModel; now: number }) {
  const cells = previousSeasonCells(model);
  if (!cells || !model.previous) return null;
  return (
    <section className="panel climb-previous">
      <h3>{`${seasonLabel(model.filter, now)} vs ${seasonLabel(model.previous.seasonKey, now)}`}</h3>
      <div className="climb-previous__cells">
        {cells.map((c) => (
          <div key={c.label} className="climb-previous__cell" title={c.title}>
            <div className="tile__label">{c.label}</div>
            <div className="tile__value">{c.now}</div>
            <div className={`climb-change climb-change--${c.kind}`}>{c.change}</div>
          </div>
        ))}
      </div>
    </section>
  );
}

function DeckRow({ row, highlighted, onHover, onOpenDeck }: { row: DeckClimbRow } & HoverProps) {
  const range = rankRange(row.startRank, row.endRank);
  const delta = row.delta;
  const change = deckStepChange(delta);
  const title = [
    row.name,
    range ?? "No rank stamps",
    `${row.wins}W–${row.losses}L`,
    delta === 0 ? "Rank flat on this deck" : `${delta > 0 ? "+" : ""}${stepCount(delta, "rank ")}`,
    row.legs > 1 ? `${row.legs} separate stretches` : null,
    "Open full deck stats",
  ]
    .filter(Boolean)
    .join(" · ");
  return (
    <li
      className={`climb-deck${highlighted === row.key ? " is-highlighted" : ""}`}
      data-deck={row.key}
      title={title}
      onMouseEnter={() => onHover(row.key)}
      onMouseLeave={() => onHover(null)}
    >
      <button type="button" className="climb-deck__button" onClick={() => onOpenDeck(row.key)}>
        <span className="climb-deck__swatch" style={{ background: deckColour(row.key) }} title="Deck color mark on the climb chart" />
        <span className="climb-deck__name">
          <bdi>{row.name}</bdi>
        </span>
        <span className="climb-deck__range">
          <span title="First → last rank stamp while on this deck">{range ?? "No rank stamps"}</span>
          {row.legs > 1 ? ` · ${row.legs} stretches` : ""}
          {row.form !== "" ? <span title="Last up to 5 decided results">{` · ${row.form}`}</span> : null}
        </span>
        <RecordBar wins={row.wins} losses={row.losses} rate={row.rate} />
        <span className={`climb-delta climb-delta--${delta === 0 ? "flat" : delta > 0 ? "up" : "down"}`} title="Net rank step change from first to last stamp on this deck">
          {change}
        </span>
        <span className="climb-deck__open">Stats →</span>
      </button>
    </li>
  );
}

export function DeckClimbList({ rows, ...hover }: { rows: readonly DeckClimbRow[] } & HoverProps) {
  return (
    <section className="panel climb-decks">
      <h3>Decks that climb</h3>
      <p className="muted small">Rank step change is first→last stamp while on that deck. Click a row to open full deck stats (curve, list, match history).</p>
      {rows.length === 0 ? (
        <p className="muted">No deck data in this range.</p>
      ) : (
        <ul className="climb-deck-list">
          {rows.map((row) => (
            <DeckRow key={row.key} row={row} {...hover} />
          ))}
        </ul>
      )}
    </section>
  );
}

