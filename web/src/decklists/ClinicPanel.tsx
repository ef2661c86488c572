import { useMemo, useState } from "react";
import type { PlayMode } from "../meta/bundleTypes";
import { useAppStore } from "../store";
import { copyText } from "./clipboard";
import { useCopiedFlag } from "./useCopiedFlag";
import { cardCount, cardsOffLabel, clinicDiffText, clinicResult, rowChange, type BoardDifference, type ClinicEntry, type DiffRow } from "./clinic";
import "./decklists.css";

const COPIED_MS = 2400;
const FAR_OFF = 15;
export const CLINIC_EYEBROW = "vs today’s ranked list";

function Board({ label, diff }: { label: string; diff: BoardDifference }) {
  if (diff.identical) return <p className="clinic-board">{`${label}: same ${diff.rankedTotal}`}</p>;
  const row = (r: DiffRow, kind: string) => (
    <li key={`${kind}:${r.name}`} className={`clinic-row clinic-row--${kind}`}>
      <span className="clinic-row__change">{r.yours === 0 ? `−${r.ranked}` : rowChange(r)}</span>
      <span className="clinic-row__name">{r.name}</span>
      <span className="muted small">{`you ${r.yours} · ranked ${r.ranked}`}</span>
    </li>
  );
  return (
    <div className="clinic-board">
      <h4>{`${label} · ${cardsOffLabel(diff.cardsOff)} the ranked ${diff.rankedTotal}`}</h4>
      <ul>
        {diff.extras.map((r) => row(r, "extra"))}
        {diff.counts.map((r) => row(r, "count"))}
        {diff.missing.map((r) => row(r, "missing"))}
      </ul>
    </div>
  );
}

export interface ClinicPanelProps {
  deckName: string;
  main: readonly ClinicEntry[];
  side: readonly ClinicEntry[];
  preferredFormat?: string | null;
  resolving?: boolean;
  embedded?: boolean;
  collapsible?: boolean;
}

// A list against the closest ranked list of today's board: the title, the swaps per board and the
// diff's copy; the mode chips switch between the two boards.
export function ClinicPanel(props: ClinicPanelProps) {
  const meta = useAppStore((s) => s.meta);
  const storeMode = useAppStore((s) => s.mode);
  const openDeck = useAppStore((s) => s.openDeck);
  const [mode, setMode] = useState<PlayMode>(storeMode);
  const [expanded, setExpanded] = useState(!props.collapsible);
  const [copied, markCopied] = useCopiedFlag(COPIED_MS);
  const result = useMemo(
    () => clinicResult(props.deckName, props.main, props.side, meta ?? null, mode, props.preferredFormat),
    [props.deckName, props.main, props.side, meta, mode, props.preferredFormat],
  );
  const main = result.main;
  const title = result.emptyReason
    ? props.deckName
    : main?.identical
      ? `Same ${main.yoursTotal} as ${result.rankedName}`
      : `${cardsOffLabel(main?.cardsOff ?? 0)} ${result.rankedName}`;
  const copy = async () => {
    if (await copyText(clinicDiffText(props.deckName, result))) markCopied();
  };
  return (
    <section className={`clinic${props.embedded ? " clinic--embedded" : " panel"}`}>
      <p className="eyebrow">{CLINIC_EYEBROW}</p>
      <h3 className="clinic__title">{title}</h3>
      {expanded ? (
        <span className="chip-row" role="group" aria-label="Play mode">
          {(["bo1", "bo3"] as PlayMode[]).map((m) => (
            <button key={m} type="button" className={`chip${mode === m ? " chip--active" : ""}`} aria-pressed={mode === m} onClick={() => setMode(m)}>
              {m.toUpperCase()}
            </button>
          ))}
        </span>
      ) : null}
      {!result.emptyReason ? (
        <p className="muted small">
          {expanded
            ? `Closest ${result.formatId} ${mode.toUpperCase()} list on today’s board${result.nameWasOverridden && result.namedMatch ? ` · closer than “${result.namedMatch.name}”` : ""}. Real ranked cards only.`
            : props.collapsible
              ? "Card-by-card vs the closest ranked 75 — expand to see the swaps."
              : null}
        </p>
      ) : null}
      {props.collapsible ? (
        <button type="button" className="btn btn--small" aria-expanded={expanded} onClick={() => setExpanded((e) => !e)}>
          {expanded ? "Hide" : "Show cards off"}
        </button>
      ) : null}
      {expanded ? (
        <div className="clinic__body">
          {props.resolving ? <p className="muted">Resolving card names…</p> : null}
          {result.emptyReason ? (
            <p>{result.emptyReason}</p>
          ) : (
            <>
              {main && main.cardsOff > FAR_OFF ? <p className="warning">Not a close netdeck — this is just the nearest list on the board.</p> : null}
              {main ? <Board label="Main" diff={main} /> : null}
              {result.side ? <Board label="Sideboard" diff={result.side} /> : null}
            </>
          )}
        </div>
      ) : null}
      <span className="clinic__actions">
        {result.rankedId ? (
          <button type="button" className="btn btn--small" onClick={() => openDeck(result.rankedId!)}>
            Open ranked list
          </button>
        ) : null}
        <button type="button" className="btn btn--small" title="Copy the card-by-card diff as plain text" onClick={() => void copy()}>
          {copied ? "Copied!" : "Copy diff"}
        </button>
      </span>
    </section>
  );
}

export { cardCount };
