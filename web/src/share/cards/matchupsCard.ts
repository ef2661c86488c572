// The personal matchups card (1080 × 1350): a deck's record against each archetype it met.
import { drawBar, drawFooter, drawPanel, drawRing, drawTile, encodePng, CONTENT_TOP, MARGIN, PALETTE, percentColour, startCard, type Card } from "../kit";
import { cutToWidth, font, matchupRowHeight } from "../layout";

export const MATCHUPS_CARD_SIZE = { width: 1080, height: 1350 } as const;
export const MATCHUPS_KICKER = "Personal matchups · cards actually seen";
const CONTENT_WIDTH = MATCHUPS_CARD_SIZE.width - 2 * MARGIN;
const PANEL_BOTTOM = 1232;

export interface MatchupsCardRow {
  archetype: string;
  wins: number;
  losses: number;
}

export interface MatchupsCardData {
  deckName: string;
  wins: number;
  losses: number;
  rows: readonly MatchupsCardRow[];
}

// Which rows fit the panel from `top`: the row height shares the space between 46 and 96; rows that
// do not fit are left out.
export function matchupsRowsLayout(rows: number, top: number): { rowHeight: number; shown: number } {
  const space = PANEL_BOTTOM - top - 24;
  const rowHeight = matchupRowHeight(space, rows);
  return { rowHeight, shown: Math.min(rows, Math.max(0, Math.floor(space / rowHeight))) };
}

const rateOf = (w: number, l: number) => (w + l > 0 ? w / (w + l) : null);

export function drawMatchupsCard(card: Card, data: MatchupsCardData): void {
  const { ctx } = card;
  ctx.font = font(800, 56);
  ctx.fillStyle = card.accent;
  ctx.textAlign = "left";
  ctx.fillText(cutToWidth(card.measure, data.deckName, font(800, 56), CONTENT_WIDTH), MARGIN, CONTENT_TOP + 58);
  let y = CONTENT_TOP + 96;
  const rowHeight = 200;
  const decided = data.wins + data.losses;
  drawRing(card, MARGIN + rowHeight / 2, y + rowHeight / 2, rowHeight / 2 - 12, rateOf(data.wins, data.losses));
  const tx = MARGIN + rowHeight + 24;
  const tileWidth = (MARGIN + CONTENT_WIDTH - tx - 24) / 2;
  drawTile(card, { x: tx, y, w: tileWidth, h: rowHeight, label: "Overall record", value: `${data.wins}–${data.losses}`, sub: decided > 0 ? `${decided} decided matches` : "No decided matches" });
  drawTile(card, { x: tx + tileWidth + 24, y, w: tileWidth, h: rowHeight, label: "Archetypes faced", value: String(data.rows.length), sub: "inferred from cards seen" });
  y += rowHeight + 36;
  drawPanel(card, MARGIN, y, CONTENT_WIDTH, PANEL_BOTTOM - y);
  const recordX = MARGIN + CONTENT_WIDTH - 300;
  const rateX = MARGIN + CONTENT_WIDTH - 32;
  ctx.font = font(700, 19);
  ctx.fillStyle = PALETTE.mute;
  ctx.fillText("VS ARCHETYPE", MARGIN + 32, y + 44);
  ctx.fillText("RECORD", recordX, y + 44);
  ctx.textAlign = "right";
  ctx.fillText("WR", rateX, y + 44);
  ctx.textAlign = "left";
  const top = y + 64;
  const { rowHeight: h, shown } = matchupsRowsLayout(data.rows.length, top);
  data.rows.slice(0, shown).forEach((r, i) => {
    const ry = top + i * h;
    const base = ry + h * 0.5;
    const rate = rateOf(r.wins, r.losses);
    const pct = rate === null ? null : Math.round(rate * 100);
    ctx.font = font(600, 30);
    ctx.fillStyle = PALETTE.ink;
    ctx.fillText(cutToWidth(card.measure, r.archetype, font(600, 30), recordX - MARGIN - 56), MARGIN + 32, base);
    ctx.font = font(600, 28);
    ctx.fillStyle = PALETTE.paper;
    ctx.fillText(`${r.wins}–${r.losses}`, recordX, base);
    ctx.textAlign = "right";
    ctx.font = font(800, 30);
    ctx.fillStyle = pct === null ? PALETTE.mute : percentColour(pct, PALETTE.gold);
    ctx.fillText(pct === null ? "—" : `${pct}%`, rateX, base);
    ctx.textAlign = "left";
    drawBar(card, MARGIN + 32, base + 14, CONTENT_WIDTH - 64, 6, rate ?? 0, pct === null ? PALETTE.mute : percentColour(pct, PALETTE.gold));
  });
  drawFooter(card);
}

export async function renderMatchupsCard(data: MatchupsCardData): Promise<Blob> {
  const card = await startCard(MATCHUPS_CARD_SIZE.width, MATCHUPS_CARD_SIZE.height, MATCHUPS_KICKER);
  drawMatchupsCard(card, data);
  return encodePng(card.canvas);
}
