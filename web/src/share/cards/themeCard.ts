// The theme card (1080 × 1080): a skin's name, planeswalker line, blurb and swatches, drawn in its own
// colours.
import type { Skin } from "../../appearance/skins";
import { drawFooter, drawPill, encodePng, roundedRect, CONTENT_TOP, MARGIN, PALETTE, startCard, type Card } from "../kit";
import { cutToWidth, font, wrapLines } from "../layout";

export const THEME_CARD_SIZE = { width: 1080, height: 1080 } as const;
export const THEME_KICKER = "Planeswalker theme";
const CONTENT_WIDTH = THEME_CARD_SIZE.width - 2 * MARGIN;

export const themeFileName = (skin: Pick<Skin, "id">) => `marrowlight-theme-${skin.id}.png`;

export function drawThemeCard(card: Card, skin: Skin): void {
  const { ctx } = card;
  const [, accent, second] = skin.swatches;
  ctx.textAlign = "left";
  ctx.font = font(900, 92);
  ctx.fillStyle = second;
  ctx.fillText(cutToWidth(card.measure, skin.name, font(900, 92), CONTENT_WIDTH), MARGIN, CONTENT_TOP + 96);
  ctx.font = font(700, 32);
  ctx.fillStyle = accent;
  ctx.fillText(cutToWidth(card.measure, skin.label, font(700, 32), CONTENT_WIDTH), MARGIN, CONTENT_TOP + 150);
  ctx.font = font(500, 27);
  ctx.fillStyle = PALETTE.paper;
  wrapLines(card.measure, skin.description, font(500, 27), CONTENT_WIDTH, 2).forEach((line, i) => ctx.fillText(line, MARGIN, CONTENT_TOP + 206 + i * 38));
  const y = CONTENT_TOP + 300;
  skin.swatches.forEach((colour, i) => {
    const x = MARGIN + i * (140 + 36);
    roundedRect(ctx, x, y, 140, 140, 28);
    ctx.fillStyle = colour;
    ctx.fill();
    ctx.strokeStyle = "rgba(255,255,255,0.18)";
    ctx.lineWidth = 2;
    ctx.stroke();
    ctx.font = font(600, 20);
    ctx.fillStyle = PALETTE.mute;
    ctx.fillText(colour.toUpperCase(), x, y + 176);
  });
  ctx.font = font(600, 26);
  ctx.fillStyle = PALETTE.ink;
  ctx.fillText("Sidebar → Themes · Dark & Light still stack", MARGIN, y + 260);
  drawPill(card, "Free · Windows + macOS", MARGIN, y + 300, accent);
  drawFooter(card, accent);
}

export async function renderThemeCard(skin: Skin): Promise<Blob> {
  const [base, accent, second] = skin.swatches;
  const card = await startCard(THEME_CARD_SIZE.width, THEME_CARD_SIZE.height, THEME_KICKER, { base, accent, second });
  drawThemeCard(card, skin);
  return encodePng(card.canvas);
}
