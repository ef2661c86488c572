// Tracked lists (game card ids) as grouped rows and as import text.
import { costGroups } from "../cards/manaCost";
import { colourBit } from "../shared/colours";
import { importText, type ImportEntry } from "./importText";

// What a row needs of a card record (the record cache's shape).
export interface ListCard {
  name: string;
  typeLine?: string;
  manaCost?: string;
  cmc?: number;
  isLand?: boolean;
}

export type ListColor = "w" | "u" | "b" | "r" | "g" | "c" | "multi";

export interface TrackedRow {
  id: number;
  name: string;
  qty: number;
  cmc: number | null;
  color: ListColor;
  unresolved: boolean;
}

export interface TrackedGroup {
  label: "Creatures" | "Spells" | "Lands";
  rows: TrackedRow[];
}

export interface TrackedGrouping {
  groups: TrackedGroup[];
  total: number;
  sideboard: number;
  unresolved: number;
}

export interface TrackedListText {
  text: string;
  unresolved: number;
  main: number;
  side: number;
}

const isId = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

// Copies per finite id, in order of first appearance.
export function copiesById(ids: readonly unknown[]): Map<number, number> {
  const copies = new Map<number, number>();
  for (const id of Array.isArray(ids) ? ids : []) if (isId(id)) copies.set(id, (copies.get(id) ?? 0) + 1);
  return copies;
}

// The colour of a mana cost: "c" without a coloured symbol, "multi" with more than one colour.
export function costColor(manaCost: string | undefined): ListColor {
  const found = new Set<string>();
  for (const symbol of costGroups(manaCost ?? "")) for (const l of symbol.toUpperCase()) if (colourBit(l)) found.add(l);
  if (found.size === 0) return "c";
  if (found.size > 1) return "multi";
  return [...found][0].toLowerCase() as ListColor;
}

const hasWord = (text: string | undefined, word: string) => new RegExp(`(^|\\s)${word}\\b`).test(text ?? "");

function groupOf(card: ListCard | undefined): TrackedGroup["label"] {
  if (!card) return "Spells";
  if (card.isLand === true || hasWord(card.typeLine, "Land")) return "Lands";
  if (/\bCreature\b/.test(card.typeLine ?? "")) return "Creatures";
  return "Spells";
}

const manaOrder = (a: number | null, b: number | null) => (a === null ? (b === null ? 0 : 1) : b === null ? -1 : a - b);
const byManaThenName = (a: TrackedRow, b: TrackedRow) => manaOrder(a.cmc, b.cmc) || a.name.localeCompare(b.name);

// Rows of a tracked main, grouped as "Creatures", "Spells" and "Lands" (empty groups dropped), each by
// mana value (unknown last) then name.
export function groupTrackedMain(main: readonly number[], side: readonly number[], cards: ReadonlyMap<number, ListCard>): TrackedGrouping {
  const byGroup = new Map<TrackedGroup["label"], TrackedRow[]>([["Creatures", []], ["Spells", []], ["Lands", []]]);
  let total = 0;
  let unresolved = 0;
  for (const [id, qty] of copiesById(main)) {
    const card = cards.get(id);
    const named = typeof card?.name === "string" && card.name !== "";
    if (!named) unresolved += 1;
    total += qty;
    byGroup.get(groupOf(card))!.push({
      id,
      name: named ? card!.name : `Card ${id}`,
      qty,
      cmc: typeof card?.cmc === "number" && Number.isFinite(card.cmc) ? card.cmc : null,
      color: costColor(card?.manaCost),
      unresolved: !named,
    });
  }
  const groups = [...byGroup.entries()]
    .filter(([, rows]) => rows.length > 0)
    .map(([label, rows]) => ({ label, rows: rows.sort(byManaThenName) }));
  const sideboard = (Array.isArray(side) ? side : []).filter(isId).length;
  return { groups, total, sideboard, unresolved };
}

// The import text of a tracked list: the named main rows in group order, the named sideboard cards by
// mana value then name; empty when no main row has a name. Unnamed ids are counted, never written.
export function trackedListText(main: readonly number[], side: readonly number[], cards: ReadonlyMap<number, ListCard>): TrackedListText {
  const grouping = groupTrackedMain(main, side, cards);
  const mainEntries: ImportEntry[] = [];
  for (const g of grouping.groups) for (const r of g.rows) if (!r.unresolved) mainEntries.push({ count: r.qty, name: r.name });
  const sideRows: TrackedRow[] = [];
  let sideUnresolved = 0;
  let sideCopies = 0;
  for (const [id, qty] of copiesById(side)) {
    sideCopies += qty;
    const card = cards.get(id);
    if (typeof card?.name !== "string" || card.name === "") {
      sideUnresolved += 1;
      continue;
    }
    sideRows.push({ id, name: card.name, qty, cmc: typeof card.cmc === "number" ? card.cmc : null, color: "c", unresolved: false });
  }
  sideRows.sort(byManaThenName);
  const typeByName = new Map<string, string | undefined>();
  for (const c of cards.values()) if (typeof c?.name === "string" && !typeByName.has(c.name)) typeByName.set(c.name, c.typeLine);
  const text =
    mainEntries.length === 0
      ? ""
      : importText({ main: mainEntries, side: sideRows.map((r) => ({ count: r.qty, name: r.name })) }, (name) => ({
          typeLine: typeByName.get(name),
        }));
  return { text, unresolved: grouping.unresolved + sideUnresolved, main: grouping.total, side: sideCopies };
}
