// The deck card (1080 × 1350): the deck's name, colours, a window's record and the grouped list in two
// columns.
import type { TrackedGroup, TrackedGrouping, TrackedRow } from "../../decklists/trackedLists";
import { drawChip, drawFooter, drawPips, drawRing, drawTile, encodePng, CONTENT_TOP, MARGIN, PALETTE, PIP_COLOURS, startCard, type Card } from "../kit";
import { cutToWidth, DECK_LIST_BOTTOM, DECK_MORE_Y, deckColumns, fitWrapped, font, type DeckColumns } from "../layout";
import { SCOPE_KICKERS, SCOPE_SHORT, type DeckCardScope, type DeckWindowFacts } from "./deckCardData";

export const DECK_CARD_SIZE = { width: 1080, height: 1350 } as const;
const CONTENT_WIDTH = DECK_CARD_SIZE.width - 2 * MARGIN;
const COLUMN_GAP = 48;
const COLUMN_WIDTH = (CONTENT_WIDTH - COLUMN_GAP) / 2;

export interface DeckCardData {
  name: string;
  scope: DeckCardScope;
  format: string | null;
  facts: DeckWindowFacts;
  list: TrackedGrouping;
}

// The deck's colours for the pips: w, u, b, r, g of its single-coloured rows in that order; "multi"
// alone when there are none but there are multicoloured rows.
export function deckPips(groups: readonly TrackedGroup[]): string[] {
  const seen = new Set(groups.flatMap((g) => g.rows.map((r) => r.color)));
  const single = ["w", "u", "b", "r", "g"].filter((c) => seen.has(c as TrackedRow["color"]));
  if (single.length > 0) return single;
  return seen.has("multi") ? ["multi"] : [];
}

export type ListItem = { kind: "heading"; label: string; count: number; y: number } | { kind: "row"; row: TrackedRow; y: number };

export interface ListLayout {
  columns: DeckColumns;
  left: ListItem[];
  right: ListItem[];
  // Rows that did not fit above the list's bottom.
  more: number;
}

// Where each heading and row of the list goes, from `top`: rows (and every row of a group whose
// heading) would pass the bottom are left out and counted.
export function deckListLayout(groups: readonly TrackedGroup[], top: number): ListLayout {
  const columns = deckColumns(groups.map((g) => ({ rows: g.rows.length })), top);
  const h = columns.rowHeight;
  let more = 0;
  const place = (list: readonly TrackedGroup[]): ListItem[] => {
    const items: ListItem[] = [];
    let y = top;
    list.forEach((g, i) => {
      if (i > 0) y += 0.3 * h;
      if (y + h > DECK_LIST_BOTTOM) {
        more += g.rows.length;
        return;
      }
      items.push({ kind: "heading", label: g.label, count: g.rows.reduce((n, r) => n + r.qty, 0), y });
      y += h;
      for (const row of g.rows) {
        if (y + h > DECK_LIST_BOTTOM) {
          more += 1;
          continue;
        }
        items.push({ kind: "row", row, y });
        y += h;
      }
    });
    return items;
  };
  return { columns, left: place(groups.slice(0, columns.split)), right: place(groups.slice(columns.split)), more };
}

function drawList(card: Card, layout: ListLayout, x: number): void {
  const { ctx } = card;
  const { rowHeight: h, headingSize, rowSize, pipRadius } = layout.columns;
  const draw = (items: readonly ListItem[], left: number) => {
    for (const item of items) {
      const base = item.y + h * 0.68;
      if (item.kind === "heading") {
        ctx.font = font(700, headingSize);
        ctx.fillStyle = PALETTE.mute;
        ctx.textAlign = "left";
        ctx.fillText(item.label.toUpperCase(), left, base);
        ctx.textAlign = "right";
        ctx.fillText(String(item.count), left + COLUMN_WIDTH, base);
        ctx.textAlign = "left";
        continue;
      }
      const r = item.row;
      ctx.beginPath();
      ctx.arc(left + pipRadius, item.y + h / 2, pipRadius, 0, Math.PI * 2);
      ctx.fillStyle = PIP_COLOURS[r.color] ?? PIP_COLOURS.c;
      ctx.fill();
      const qtyX = left + pipRadius * 2 + 14;
      ctx.font = font(800, rowSize);
      ctx.fillStyle = card.accent;
      ctx.fillText(String(r.qty), qtyX, base);
      const nameX = qtyX + card.measure("00", font(800, rowSize)) + 12;
      ctx.font = font(500, rowSize);
      ctx.fillStyle = r.unresolved ? PALETTE.mute : PALETTE.ink;
      ctx.fillText(cutToWidth(card.measure, r.name, font(500, rowSize), left + COLUMN_WIDTH - nameX), nameX, base);
    }
  };
  draw(layout.left, x);
  draw(layout.right, x + COLUMN_WIDTH + COLUMN_GAP);
  if (layout.more > 0) {
    ctx.font = font(600, 22);
    ctx.fillStyle = PALETTE.mute;
    ctx.textAlign = "left";
    ctx.fillText(`+${layout.more} more`, x, DECK_MORE_Y);
  }
}

export function drawDeckCard(card: Card, data: DeckCardData): void {
  const { ctx } = card;
  const { facts } = data;
  const name = data.name.trim() === "" ? "Untitled deck" : data.name.trim();
  const title = fitWrapped(card.measure, name, (s) => font(800, s), CONTENT_WIDTH, 2, 62, 36, 2);
  ctx.font = font(800, title.size);
  ctx.fillStyle = card.accent;
  ctx.textAlign = "left";
  let y = CONTENT_TOP;
  for (const line of title.lines) {
    y += Math.round(title.size * 1.08);
    ctx.fillText(line, MARGIN, y);
  }
  y += 24;
  let x = MARGIN;
  const pips = deckPips(data.list.groups);
  if (pips.length > 0) x += drawPips(card, pips, x, y + 21, 14) + 20;
  const chips = [data.format, facts.bestOf !== null && facts.bestOf > 1 ? `Bo${facts.bestOf}` : null, facts.streak].filter((c): c is string => !!c).slice(0, 3);
  for (const chip of chips) x += drawChip(card, chip, x, y, PALETTE.gold) + 12;
  y += 70;
  const rowHeight = 200;
  drawRing(card, MARGIN + rowHeight / 2, y + rowHeight / 2, rowHeight / 2 - 12, facts.rate);
  const tx = MARGIN + rowHeight + 24;
  const tileWidth = (MARGIN + CONTENT_WIDTH - tx - 24) / 2;
  drawTile(card, { x: tx, y, w: tileWidth, h: rowHeight, label: "Record", value: `${facts.wins}–${facts.losses}`, sub: `${facts.matches} ${facts.matches === 1 ? "game" : "games"}` });
  const third = facts.rankNow
    ? { label: "Rank now", value: facts.rankNow, sub: facts.peak && facts.peak !== facts.rankNow ? `Peak ${facts.peak}` : null }
    : facts.streak
      ? { label: "Form", value: facts.streak, sub: null }
      : { label: "Window", value: SCOPE_SHORT[data.scope], sub: null };
  drawTile(card, { x: tx + tileWidth + 24, y, w: tileWidth, h: rowHeight, ...third });
  y += rowHeight + 52;
  ctx.font = font(700, 22);
  ctx.fillStyle = PALETTE.mute;
  ctx.fillText("DECKLIST", MARGIN, y);
  const count = `${data.list.total} cards${data.list.sideboard > 0 ? `  ·  +${data.list.sideboard} sideboard` : ""}`;
  ctx.font = font(600, 22);
  ctx.textAlign = "right";
  ctx.fillText(count, MARGIN + CONTENT_WIDTH, y);
  ctx.textAlign = "left";
  ctx.fillStyle = card.accent;
  ctx.fillRect(MARGIN, y + 14, CONTENT_WIDTH, 2);
  drawList(card, deckListLayout(data.list.groups, y + 30), MARGIN);
  drawFooter(card);
}

export async function renderDeckCard(data: DeckCardData): Promise<Blob> {
  const card = await startCard(DECK_CARD_SIZE.width, DECK_CARD_SIZE.height, SCOPE_KICKERS[data.scope]);
  drawDeckCard(card, data);
  return encodePng(card.canvas);
}
