// The recap card (1080 × 1080): a period's headline, record, games and best deck.
import { weekLabel, type PeriodName, type PeriodSummary } from "../../tracker/periods";
import { drawBar, drawChip, drawFooter, drawPanel, drawRing, drawTile, encodePng, MARGIN, CONTENT_TOP, PALETTE, percentColour, startCard, type Card } from "../kit";
import { cutToWidth, font, wrapLines } from "../layout";

export const RECAP_SIZE = { width: 1080, height: 1080 } as const;
export const DEFAULT_RECAP_KICKER = "Local recap · tracked on this PC";
const CONTENT_WIDTH = RECAP_SIZE.width - 2 * MARGIN;

// The headline names the stretch the figures cover: a session's card never says "This week".
export function drawRecap(card: Card, s: PeriodSummary, period: PeriodName = "week"): void {
  const { ctx } = card;
  let y = CONTENT_TOP;
  const lines = wrapLines(card.measure, weekLabel(s, period), font(800, 56), CONTENT_WIDTH, 2);
  ctx.font = font(800, 56);
  ctx.fillStyle = card.accent;
  ctx.textAlign = "left";
  for (const line of lines) {
    y += 60;
    ctx.fillText(line, MARGIN, y);
  }
  y += 28;
  if (s.rankChange) {
    drawChip(card, cutToWidth(card.measure, s.rankChange, font(600, 22), CONTENT_WIDTH - 32), MARGIN, y, PALETTE.gold);
    y += 42;
  }
  y += 30;
  const decided = s.wins + s.losses;
  const rowHeight = 230;
  let x = MARGIN;
  if (decided > 0) {
    drawRing(card, x + rowHeight / 2, y + rowHeight / 2, rowHeight / 2 - 14, s.winRate);
    x += rowHeight + 24;
  }
  const tileWidth = (MARGIN + CONTENT_WIDTH - x - 24) / 2;
  drawTile(card, { x, y, w: tileWidth, h: rowHeight, label: "Record", value: `${s.wins}–${s.losses}`, sub: s.draws > 0 ? `+${s.draws} draws` : null });
  drawTile(card, {
    x: x + tileWidth + 24,
    y,
    w: tileWidth,
    h: rowHeight,
    label: "Games",
    value: String(s.games),
    sub: s.startRank && s.endRank ? `${s.startRank} → ${s.endRank}` : null,
  });
  y += rowHeight + 36;
  const best = s.bestDeck;
  if (best) {
    const h = 190;
    drawPanel(card, MARGIN, y, CONTENT_WIDTH, h);
    ctx.font = font(600, 19);
    ctx.fillStyle = PALETTE.mute;
    ctx.fillText("BEST DECK", MARGIN + 28, y + 42);
    ctx.font = font(800, 40);
    ctx.fillStyle = PALETTE.ink;
    ctx.fillText(cutToWidth(card.measure, best.name, font(800, 40), CONTENT_WIDTH - 56), MARGIN + 28, y + 94);
    const pct = Math.round(best.winRate * 100);
    const record = `${best.wins}–${best.losses} · `;
    ctx.font = font(600, 26);
    ctx.fillStyle = PALETTE.mute;
    ctx.fillText(record, MARGIN + 28, y + 136);
    const w = card.measure(record, font(600, 26));
    ctx.fillStyle = percentColour(pct, card.accent);
    ctx.font = font(800, 26);
    ctx.fillText(`${pct}%`, MARGIN + 28 + w, y + 136);
    drawBar(card, MARGIN + 28, y + 156, CONTENT_WIDTH - 56, 12, best.winRate, percentColour(pct, card.accent));
  }
  drawFooter(card);
}

export async function renderRecapCard(summary: PeriodSummary, kicker: string = DEFAULT_RECAP_KICKER, period: PeriodName = "week"): Promise<Blob> {
  const card = await startCard(RECAP_SIZE.width, RECAP_SIZE.height, kicker);
  drawRecap(card, summary, period);
  return encodePng(card.canvas);
}
