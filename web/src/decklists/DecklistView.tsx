import { useEffect, useMemo, useState } from "react";
import { cardImageUrl } from "../cards/cardImages";
import type { DecklistView as ViewChoice } from "../prefs/prefs";
import { useAppStore } from "../store";
import { copyText } from "./clipboard";
import { deckRows, rowGroups, rowName, stackColumns, viewImportText, type DeckRow } from "./decklistRows";
import { ManaCost } from "./ManaCost";
import { ManaCurve } from "./ManaCurve";
import { notFoundCopyHint, notFoundLine, resolvingLine, unavailableLine } from "./resolvingText";
import { useArenaCards } from "./useArenaCards";
import "./decklists.css";

const COPY_NOTE_MS = 3200;
const VIEWS: { value: ViewChoice; label: string; hint: string }[] = [
  { value: "stacked", label: "Stacked", hint: "Arena-style mana columns — compact, art-forward" },
  { value: "list", label: "List", hint: "Type groups with art rows, curve and sideboard" },
  { value: "compact", label: "Text", hint: "Plain text columns — smallest view" },
];

const artOf = (r: DeckRow, size: "art_crop" | "normal") => cardImageUrl(r.card && "scryfallId" in r.card ? (r.card as { scryfallId?: string }).scryfallId : undefined, size);

function CardTile({ row }: { row: DeckRow }) {
  const [hover, setHover] = useState(false);
  const art = artOf(row, "art_crop");
  const full = artOf(row, "normal");
  const name = rowName(row);
  return (
    <li className={`stack-card${row.card ? "" : " unresolved"}`} title={name} onMouseEnter={() => setHover(true)} onMouseLeave={() => setHover(false)}>
      {art ? <img src={art} alt="" loading="lazy" /> : <span className="stack-card__blank" />}
      {hover && full ? <img className="stack-card__preview" src={full} alt={name} /> : null}
      <span className="stack-card__name text-clip">{name}</span>
      <span className="stack-card__count">{row.count}</span>
    </li>
  );
}

function Stacked({ main, side }: { main: DeckRow[]; side: DeckRow[] }) {
  return (
    <div className="stacked">
      {stackColumns(main, side).map((col) => (
        <div key={col.label} className="stacked__column">
          <h4 title={`${col.count} ${col.count === 1 ? "card" : "cards"}`}>
            {col.label} <span className="muted">{col.count}</span>
          </h4>
          <ul>
            {col.rows.map((r) => (
              <CardTile key={r.id} row={r} />
            ))}
          </ul>
        </div>
      ))}
    </div>
  );
}

function ListView({ main, side }: { main: DeckRow[]; side: DeckRow[] }) {
  const sideCount = side.reduce((n, r) => n + r.count, 0);
  return (
    <div className="decklist-list">
      <div className="decklist-list__groups">
        {rowGroups(main).map((g) => (
          <div key={g.kind}>
            <h4>{`${g.label} (${g.count})`}</h4>
            <ul>
              {g.rows.map((r) => {
                const art = artOf(r, "art_crop");
                return (
                  <li key={r.id} className={`list-row${r.card ? "" : " unresolved"}`}>
                    {art ? <img src={art} alt="" loading="lazy" /> : <span className="list-row__blank" />}
                    <span className="list-row__count">{r.count}</span>
                    <span className="text-clip">{rowName(r)}</span>
                    <ManaCost cost={r.card?.manaCost} />
                  </li>
                );
              })}
            </ul>
          </div>
        ))}
      </div>
      <aside>
        <h4>Mana curve</h4>
        <ManaCurve rows={main.filter((r) => r.card)} />
        {side.length > 0 ? (
          <>
            <h4>{`Sideboard (${sideCount})`}</h4>
            <ul>
              {[...side].map((r) => (
                <li key={r.id}>{`${r.count} ${rowName(r)}`}</li>
              ))}
            </ul>
          </>
        ) : null}
      </aside>
    </div>
  );
}

function TextView({ main, side }: { main: DeckRow[]; side: DeckRow[] }) {
  const sideCount = side.reduce((n, r) => n + r.count, 0);
  return (
    <div className="decklist-text selectable">
      {rowGroups(main).map((g) => (
        <div key={g.kind}>
          <h4>{`${g.label} (${g.count})`}</h4>
          {g.rows.map((r) => (
            <div key={r.id}>{`${r.count} ${rowName(r)}`}</div>
          ))}
        </div>
      ))}
      {side.length > 0 ? (
        <div>
          <h4>{`Sideboard (${sideCount})`}</h4>
          {rowGroups(side).flatMap((g) => g.rows).map((r) => (
            <div key={r.id}>{`${r.count} ${rowName(r)}`}</div>
          ))}
        </div>
      ) : null}
    </div>
  );
}

// A tracked deck's list in the chosen view (stacked, list or text), with its import-text copy.
export function DecklistView({ deckName, main, side }: { deckName: string; main: readonly number[]; side: readonly number[] }) {
  const view = useAppStore((s) => s.prefs.decklistView);
  const setView = useAppStore((s) => s.setDecklistView);
  const { cards, resolving, unavailable } = useArenaCards(useMemo(() => [...main, ...side], [main, side]));
  const [note, setNote] = useState<string | null>(null);
  useEffect(() => {
    if (note === null) return;
    const timer = setTimeout(() => setNote(null), COPY_NOTE_MS);
    return () => clearTimeout(timer);
  }, [note]);
  const mainRows = useMemo(() => deckRows(main, cards), [main, cards]);
  const sideRows = useMemo(() => deckRows(side, cards), [side, cards]);
  if (main.length === 0) return null;
  const unnamed = [...mainRows, ...sideRows].filter((r) => !r.card).length;
  const copyHint = unnamed === 0 ? `Copy ${deckName} in Arena import format` : resolving ? "Still resolving card names…" : notFoundCopyHint(unnamed);
  const copy = async () => {
    const ok = await copyText(viewImportText(mainRows, sideRows));
    setNote(ok ? "Decklist copied — paste it anywhere (Arena, Discord, forums)." : "Copy failed — select the list manually.");
  };
  const current = VIEWS.some((v) => v.value === view) ? view : "stacked";
  return (
    <section className="panel decklist-view">
      <header className="decklist-view__head">
        <h3>
          {`Decklist · ${main.length} main`}
          {side.length > 0 ? ` · ${side.length} SB` : ""}
          {" · latest build from Arena"}
        </h3>
        <span className="chip-row" role="group" aria-label="Decklist view">
          {VIEWS.map((v) => (
            <button key={v.value} type="button" className={`chip${current === v.value ? " chip--active" : ""}`} title={v.hint} aria-pressed={current === v.value} onClick={() => setView(v.value)}>
              {v.label}
            </button>
          ))}
        </span>
        <button type="button" className="btn btn--small" disabled={unnamed > 0} title={copyHint} onClick={() => void copy()}>
          Copy decklist
        </button>
        {note ? (
          <span className="status-text" role="status">
            {note}
          </span>
        ) : null}
      </header>
      {unnamed > 0 ? (
        <p className="muted small" role="status">
          {resolving ? resolvingLine(unnamed) : unavailable ? unavailableLine(unnamed) : notFoundLine(unnamed)}
        </p>
      ) : null}
      {current === "stacked" ? <Stacked main={mainRows} side={sideRows} /> : current === "list" ? <ListView main={mainRows} side={sideRows} /> : <TextView main={mainRows} side={sideRows} />}
    </section>
  );
}
