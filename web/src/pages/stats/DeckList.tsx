import { useMemo, useState } from "react";
import { formatLabel } from "../../meta/eventFormat";
import { percentLabel } from "../../tracker/records";
import { localDateTime, relativeTime } from "../../tracker/time";
import { DEFAULT_DECK_DIRECTION, nextSort, sortDecks, storedMainList, summaryRecord, type DeckSortColumn, type DeckSummary, type SortDirection } from "./deckSummaries";
import { FormatChip } from "./FormatChip";
import { RecordBar } from "./panels";
import { mostCopied, signatureCards } from "./signatureCards";
import { ArtStrip, useResolvedCards } from "./useCardArt";

const COLUMNS: { column: DeckSortColumn; label: string; hint: string }[] = [
  { column: "name", label: "Deck", hint: "Deck name" },
  { column: "rate", label: "Record", hint: "Win rate of decided matches" },
  { column: "matches", label: "Games", hint: "Matches played" },
  { column: "last", label: "Last played", hint: "When you last played it" },
];


function rowTitle(d: DeckSummary): string {
  const r = summaryRecord(d);
  const n = d.matches.length;
  const parts = [d.name];
  if (d.format !== "unknown") parts.push(formatLabel(d.format));
  parts.push(r.rate === null ? "No decided games" : `${r.wins}W–${r.losses}L · ${percentLabel(r.rate)}`);
  parts.push(`${n} ${n === 1 ? "match" : "matches"}`);
  if (n > 0) {
    parts.push(`Last played ${localDateTime(d.lastPlayedAt)}`);
    parts.push(`First seen ${localDateTime(d.firstPlayedAt)}`);
  }
  if (d.runActive) parts.push("Fresh run active");
  parts.push("Click for full breakdown");
  return parts.join(" · ");
}

// "Your decks": the decks of the current filter, sortable by name, record, games and last played.
export function DeckList({ decks, onOpen, now }: { decks: readonly DeckSummary[]; onOpen(key: string): void; now: number }) {
  const [sort, setSort] = useState<{ column: DeckSortColumn; direction: SortDirection }>({ column: "last", direction: "desc" });
  const sorted = useMemo(() => sortDecks(decks, sort.column, sort.direction), [decks, sort]);
  const signatureIds = useMemo(() => [...new Set(decks.flatMap((d) => mostCopied(storedMainList(d), 8)))].sort((a, b) => a - b), [decks]);
  const cards = useResolvedCards(signatureIds);
  if (decks.length === 0) return null;
  return (
    <section className="panel deck-list">
      <h3 title="Every deck you’ve piloted in the current filter">Your decks</h3>
      <table className="table">
        <thead>
          <tr>
            {COLUMNS.map(({ column, label, hint }) => {
              const state =
                sort.column === column
                  ? sort.direction === "asc"
                    ? "ascending — click to reverse"
                    : "descending — click to reverse"
                  : "click to sort";
              return (
                <th key={column} aria-sort={sort.column === column ? (sort.direction === "asc" ? "ascending" : "descending") : "none"}>
                  <button type="button" className="th-sort" title={`${hint} (${state})`} onClick={() => setSort((s) => nextSort(s, column, DEFAULT_DECK_DIRECTION))}>
                    {label}
                  </button>
                </th>
              );
            })}
          </tr>
        </thead>
        <tbody>
          {sorted.map((d) => {
            const r = summaryRecord(d);
            return (
              <tr
                key={`deck-${d.key}`}
                className="deck-row"
                title={rowTitle(d)}
                tabIndex={0}
                onClick={() => onOpen(d.key)}
                onKeyDown={(event) => {
                  // The row is the deck's way in from the keyboard too.
                  if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
                  event.preventDefault();
                  onOpen(d.key);
                }}
                data-deck={d.key}
              >
                <td className="deck-row__name">
                  {/* The name has the room first: the art strip drops whole thumbnails before the name is cut,
                      and the row's tooltip starts with the whole name. */}
                  <span className="deck-row__cell">
                    <ArtStrip cards={signatureCards(storedMainList(d), cards, 4)} />
                    <bdi className="deck-row__title">{d.name}</bdi>
                    <FormatChip format={d.format} />
                    {d.runActive ? (
                      <span className="badge" title="Fresh run is on — older matches for this deck are hidden from stats">
                        run
                      </span>
                    ) : null}
                  </span>
                </td>
                <td>{d.matches.length > 0 ? <RecordBar wins={r.wins} losses={r.losses} rate={r.rate} /> : null}</td>
                <td>{d.matches.length}</td>
                <td>{d.matches.length > 0 ? relativeTime(d.lastPlayedAt, now) : "—"}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <p className="muted small">
        Click a column header to sort · default is last played (newest first) · click a deck for its full breakdown.
      </p>
    </section>
  );
}
