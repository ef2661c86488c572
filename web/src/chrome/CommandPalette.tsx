// The command palette (Ctrl+K): cards, decks and pages of the meta feed, opened with Enter or a click.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { t, useLocale } from "../i18n";
import { metaCardIndex, type CardIndex } from "../meta/cardIndex";
import type { MetaBundle } from "../meta/bundleTypes";
import { useAppStore } from "../store";
import { useLayer } from "./layers";
import { deckLine, moveSelection, occurrenceLine, paletteResults, PALETTE_OCCURRENCE_ROWS, type PaletteRow } from "./palette";
import "./chrome.css";

const EMPTY_INDEX: CardIndex = new Map();
const PLACEHOLDER = "Search cards, decks, pages…";

export function CommandPalette({ open, onClose }: { open: boolean; onClose(): void }) {
  useLocale();
  const meta = useAppStore((s) => s.meta) as MetaBundle | null;
  const setPage = useAppStore((s) => s.setPage);
  const openDeck = useAppStore((s) => s.openDeck);
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  const dialog = useRef<HTMLDivElement | null>(null);
  const input = useRef<HTMLInputElement | null>(null);
  const returnTo = useRef<HTMLElement | null>(null);
  useLayer(open, onClose, dialog);

  // Opening starts a fresh search; closing hands the focus back to where it was.
  useEffect(() => {
    if (!open) return;
    returnTo.current = document.activeElement as HTMLElement | null;
    setQuery("");
    setSelected(0);
    input.current?.focus();
    return () => {
      const back = returnTo.current;
      if (back && back.isConnected && typeof back.focus === "function") back.focus();
    };
  }, [open]);

  const index = useMemo(() => (open && meta ? metaCardIndex(meta) : EMPTY_INDEX), [open, meta]);
  const results = useMemo(() => paletteResults(index, meta, query, (key) => t(key)), [index, meta, query]);
  const rows = results.rows;
  const current = Math.min(selected, Math.max(0, rows.length - 1));

  const activate = useCallback(
    (row: PaletteRow | undefined) => {
      if (!row) return;
      if (row.kind === "page") setPage(row.page);
      else openDeck(row.kind === "deck" ? row.deck.deckId : row.occurrence.deckId);
      onClose();
    },
    [onClose, openDeck, setPage],
  );

  if (!open) return null;
  const blank = query.trim() === "";
  let rowIndex = 0;
  const rowProps = (row: PaletteRow) => {
    const i = rowIndex++;
    return {
      id: `palette-row-${i}`,
      role: "option" as const,
      "aria-selected": i === current,
      className: `palette-row${i === current ? " is-selected" : ""}`,
      onMouseEnter: () => setSelected(i),
      onClick: () => activate(row),
    };
  };

  return (
    <div
      className="layer-backdrop palette-backdrop"
      onMouseDown={(event) => {
        if (!dialog.current?.contains(event.target as Node)) onClose();
      }}
    >
      <div ref={dialog} className="palette" role="dialog" aria-modal="true" aria-label="Command palette">
        <input
          ref={input}
          className="palette__input"
          type="text"
          value={query}
          placeholder={PLACEHOLDER}
          aria-label="Search cards, decks, and pages"
          role="combobox"
          aria-expanded={rows.length > 0}
          aria-controls="palette-results"
          aria-activedescendant={rows.length > 0 ? `palette-row-${current}` : undefined}
          spellCheck={false}
          autoComplete="off"
          onChange={(event) => {
            setQuery(event.target.value);
            setSelected(0);
          }}
          onKeyDown={(event) => {
            if (event.key === "ArrowDown" || event.key === "ArrowUp") {
              event.preventDefault();
              setSelected(moveSelection(current, event.key === "ArrowDown" ? 1 : -1, rows.length));
            } else if (event.key === "Enter") {
              event.preventDefault();
              activate(rows[current]);
            }
          }}
        />
        <div id="palette-results" className="palette__results" role="listbox" aria-label="Command palette results">
          {/* Without a query the field's own placeholder is the hint: the list stays empty rather than
              showing it a second time where results go. */}
          {blank ? null : rows.length === 0 ? (
            <p className="palette__hint">{`No matches for “${query}”.`}</p>
          ) : (
            <>
              {results.cards.length > 0 ? <h3 className="palette__head">Cards</h3> : null}
              {results.cards.map((card) => (
                <div key={card.name} className="palette-card" role="group" aria-label={card.name}>
                  <p className="palette-card__name">
                    <bdi>{card.name}</bdi>
                  </p>
                  {card.occurrences.slice(0, PALETTE_OCCURRENCE_ROWS).map((o) => {
                    const row: PaletteRow = { kind: "occurrence", card: card.name, occurrence: o };
                    return (
                      <div key={`${o.deckId}-${o.board}`} {...rowProps(row)}>
                        <bdi>{occurrenceLine(o)}</bdi>
                      </div>
                    );
                  })}
                  {card.occurrences.length > PALETTE_OCCURRENCE_ROWS ? (
                    <p className="palette-card__more">{`… ${card.occurrences.length - PALETTE_OCCURRENCE_ROWS} more`}</p>
                  ) : null}
                </div>
              ))}
              {results.decks.length > 0 ? <h3 className="palette__head">Decks</h3> : null}
              {results.decks.map((deck) => (
                <div key={`${deck.formatId}-${deck.deckId}`} {...rowProps({ kind: "deck", deck })}>
                  <bdi className="palette-row__title">{deck.deckName}</bdi>
                  <span className="palette-row__detail">
                    <bdi>{deckLine(deck)}</bdi>
                  </span>
                </div>
              ))}
              {results.pages.length > 0 ? <h3 className="palette__head">Pages</h3> : null}
              {results.pages.map((page) => (
                <div key={page.id} {...rowProps({ kind: "page", page: page.id, labelKey: page.labelKey })}>
                  <span className="palette-row__title">{t(page.labelKey)}</span>
                  <span className="palette-row__detail">Go to page</span>
                </div>
              ))}
            </>
          )}
        </div>
        <p className="palette__foot">↑↓ navigate · Enter open · Esc close</p>
      </div>
    </div>
  );
}
