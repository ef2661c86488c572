// The rows of a decklist view: one per distinct id, by type group, and the stacked view's columns.
import { TYPE_GROUPS, type CardKind } from "../cards/typeGroups";
import { displayCardName, importText } from "./importText";
import { copiesById, type ListCard } from "./trackedLists";

export type RowKind = CardKind;

export interface DeckRow {
  id: number;
  count: number;
  card: ListCard | undefined;
}

export interface RowGroup {
  kind: RowKind;
  label: string;
  rows: DeckRow[];
  count: number;
}

const KIND_ORDER: RowKind[] = ["creature", "planeswalker", "battle", "instant", "sorcery", "enchantment", "artifact"];

// The kind of a row from its record.
export function rowKind(card: ListCard | undefined): RowKind {
  const type = (card?.typeLine ?? "").toLowerCase();
  if (card?.isLand === true || type.includes("land")) return "land";
  return KIND_ORDER.find((k) => type.includes(k)) ?? "other";
}

export const rowName = (r: DeckRow) => (typeof r.card?.name === "string" && r.card.name !== "" ? r.card.name : `Card #${r.id}`);
const manaOf = (r: DeckRow) => (typeof r.card?.cmc === "number" && Number.isFinite(r.card.cmc) ? r.card.cmc : 99);
const byManaThenName = (a: DeckRow, b: DeckRow) => manaOf(a) - manaOf(b) || rowName(a).localeCompare(rowName(b));

// Rows per distinct id with their copies.
export function deckRows(ids: readonly number[], cards: ReadonlyMap<number, ListCard>): DeckRow[] {
  return [...copiesById(ids)].map(([id, count]) => ({ id, count, card: cards.get(id) }));
}

// The type groups in display order (empty ones dropped), rows by mana value then name.
export function rowGroups(rows: readonly DeckRow[]): RowGroup[] {
  return TYPE_GROUPS.map(([kind, label]) => {
    const own = rows.filter((r) => rowKind(r.card) === kind).sort(byManaThenName);
    return { kind, label, rows: own, count: own.reduce((n, r) => n + r.count, 0) };
  }).filter((g) => g.rows.length > 0);
}

export interface StackColumn {
  label: string;
  rows: DeckRow[];
  count: number;
}

// The mana value column 0-7 (7 standing for seven and more) of a row, or undefined while its card or
// its mana value is not known: such a card is not a 0.
export function manaColumn(r: DeckRow): number | undefined {
  const cmc = r.card?.cmc;
  if (typeof cmc !== "number" || !Number.isFinite(cmc)) return undefined;
  return Math.min(7, Math.max(0, Math.floor(cmc)));
}

// The label of the stacked view's column of cards whose mana value is not known yet.
export const UNKNOWN_MANA_COLUMN = "?";

// The stacked view: a column per mana value of the non-land main rows (0-7, "7+"), then "?" for the
// cards whose mana value is not known (unnamed ones among them), then "Lands", then "SB".
export function stackColumns(main: readonly DeckRow[], side: readonly DeckRow[]): StackColumn[] {
  const byValue = new Map<number, DeckRow[]>();
  const lands: DeckRow[] = [];
  const unknown: DeckRow[] = [];
  for (const r of main) {
    if (rowKind(r.card) === "land") {
      lands.push(r);
      continue;
    }
    const v = manaColumn(r);
    if (v === undefined) unknown.push(r);
    else byValue.set(v, [...(byValue.get(v) ?? []), r]);
  }
  const column = (label: string, rows: readonly DeckRow[]) => ({ label, rows: [...rows].sort(byManaThenName), count: rows.reduce((n, r) => n + r.count, 0) });
  const out = [...byValue.entries()].sort((a, b) => a[0] - b[0]).map(([v, rows]) => column(v === 7 ? "7+" : String(v), rows));
  if (unknown.length > 0) out.push(column(UNKNOWN_MANA_COLUMN, unknown));
  if (lands.length > 0) out.push(column("Lands", lands));
  if (side.length > 0) out.push(column("SB", side));
  return out;
}

// The import text of the view's rows (sorted as shown), "Card #{id}" for a missing name.
export function viewImportText(main: readonly DeckRow[], side: readonly DeckRow[]): string {
  const entries = (rows: readonly DeckRow[]) =>
    rowGroups(rows).flatMap((g) => g.rows.map((r) => ({ count: r.count, name: displayCardName(rowName(r), { typeLine: r.card?.typeLine }) })));
  return importText({ main: entries(main), side: entries(side) });
}
