// The drawing kit every share card is made with: the canvas and its PNG, the branded background,
// header and footer, and the small elements (stat tile, win-rate ring, pill, chip, bar, colour pips).
// Only the program's own icon is ever drawn as an image: a card never carries a picture from another
// origin, which would also taint the canvas and make the PNG impossible to encode.
import { SITE_HOST } from "../generated/buildSettings";
import { MAKER_NAME } from "../site/sites";
import { cutToWidth, font, tileValueSize, type TextMeasure } from "./layout";

export const PALETTE = {
  lime: "#b8f000",
  gold: "#e8c56a",
  ink: "#f2f4ea",
  paper: "#e9ecdf",
  mute: "#9aa38a",
  faint: "#5a6b5e",
  win: "#34d399",
  loss: "#f87171",
  draw: "#fbbf24",
  panel: "rgba(255,255,255,0.035)",
  panelEdge: "rgba(255,255,255,0.08)",
  hairline: "rgba(255,255,255,0.07)",
  pillText: "#07120b",
} as const;

export const PIP_COLOURS: Record<string, string> = {
  w: "#f4e7bd",
  u: "#3487c9",
  b: "#7d736d",
  r: "#e0424a",
  g: "#22a55f",
  c: "#b9b9b9",
  multi: "#e8c56a",
};

export const MARGIN = 64;
export const CONTENT_TOP = 178;
export const APP_ICON_PATH = "/app-icon.png";
export const GRAIN_SEED = 15847909;

// A percentage's colour: win from 55 up, loss up to 45, otherwise the given middle colour.
export function percentColour(pct: number | null, middle: string): string {
  if (pct === null || !Number.isFinite(pct)) return middle;
  return pct >= 55 ? PALETTE.win : pct <= 45 ? PALETTE.loss : middle;
}

export interface Card {
  canvas: HTMLCanvasElement;
  ctx: CanvasRenderingContext2D;
  width: number;
  height: number;
  measure: TextMeasure;
  accent: string;
  second: string;
}

export interface CardLook {
  accent?: string;
  second?: string;
  base?: string;
  frame?: boolean;
}

export const CANVAS_MISSING = "Canvas not available";
export const ENCODE_FAILED = "PNG encode failed";

// A canvas of the card's size with its 2D context; "Canvas not available" when the page has none.
export function createCard(width: number, height: number, look: CardLook = {}, doc: Document | undefined = globalThis.document): Card {
  const canvas = doc?.createElement?.("canvas") as HTMLCanvasElement | undefined;
  const ctx = canvas && typeof canvas.getContext === "function" ? canvas.getContext("2d") : null;
  if (!canvas || !ctx) throw new Error(CANVAS_MISSING);
  canvas.width = width;
  canvas.height = height;
  ctx.textBaseline = "alphabetic";
  const measure: TextMeasure = (text, spec) => {
    ctx.font = spec;
    return ctx.measureText(text).width;
  };
  return { canvas, ctx, width, height, measure, accent: look.accent ?? PALETTE.lime, second: look.second ?? PALETTE.gold };
}

// The finished card as a PNG; "PNG encode failed" when encoding gives nothing.
export function encodePng(canvas: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) => {
    try {
      canvas.toBlob((blob) => (blob && blob.size > 0 ? resolve(blob) : reject(new Error(ENCODE_FAILED))), "image/png");
    } catch {
      reject(new Error(ENCODE_FAILED));
    }
  });
}

let icon: Promise<HTMLImageElement | null> | null = null;

// The application icon, loaded once per page life; null when it does not load (the card is drawn
// without it).
export function appIcon(): Promise<HTMLImageElement | null> {
  if (icon) return icon;
  icon = new Promise((resolve) => {
    if (typeof Image === "undefined") return resolve(null);
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => resolve(null);
    img.src = APP_ICON_PATH;
  });
  return icon;
}

// Forgets the loaded icon (tests).
export function resetAppIcon(): void {
  icon = null;
}

export function roundedRect(ctx: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, r: number): void {
  const radius = Math.max(0, Math.min(r, w / 2, h / 2));
  ctx.beginPath();
  ctx.moveTo(x + radius, y);
  ctx.lineTo(x + w - radius, y);
  ctx.arcTo(x + w, y, x + w, y + radius, radius);
  ctx.lineTo(x + w, y + h - radius);
  ctx.arcTo(x + w, y + h, x + w - radius, y + h, radius);
  ctx.lineTo(x + radius, y + h);
  ctx.arcTo(x, y + h, x, y + h - radius, radius);
  ctx.lineTo(x, y + radius);
  ctx.arcTo(x, y, x + radius, y, radius);
  ctx.closePath();
}

// A colour given as "#rrggbb" at an opacity.
export function withAlpha(hex: string, alpha: number): string {
  const m = /^#([0-9a-f]{6})$/i.exec(hex);
  if (!m) return hex;
  const n = parseInt(m[1], 16);
  return `rgba(${(n >> 16) & 255},${(n >> 8) & 255},${n & 255},${alpha})`;
}

// The seeded generator of the grain, so every card shows the same grain.
export function mulberry32(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The 160 × 160 grain tile's pixels: grey 0-254 at opacity 0-25 (of 255).
export function grainPixels(size = 160): Uint8ClampedArray {
  const next = mulberry32(GRAIN_SEED);
  const px = new Uint8ClampedArray(size * size * 4);
  for (let i = 0; i < size * size; i += 1) {
    const grey = Math.floor(next() * 255);
    px[i * 4] = grey;
    px[i * 4 + 1] = grey;
    px[i * 4 + 2] = grey;
    px[i * 4 + 3] = Math.floor(next() * 26);
  }
  return px;
}

// The grain tile, drawn once per page life (every card shows the same grain).
let grainTile: { doc: Document; tile: HTMLCanvasElement } | null = null;

function grainPattern(ctx: CanvasRenderingContext2D): CanvasPattern | null {
  const doc = ctx.canvas.ownerDocument;
  if (!doc) return null;
  if (!grainTile || grainTile.doc !== doc) {
    const tile = doc.createElement("canvas");
    const tctx = tile.getContext("2d");
    if (!tctx) return null;
    tile.width = 160;
    tile.height = 160;
    const data = tctx.createImageData(160, 160);
    data.data.set(grainPixels());
    tctx.putImageData(data, 0, 0);
    grainTile = { doc, tile };
  }
  return ctx.createPattern(grainTile.tile, "repeat");
}

export function drawBackground(card: Card, look: CardLook = {}): void {
  const { ctx, width: w, height: h, accent, second } = card;
  const bg = ctx.createLinearGradient(0, 0, w, h);
  bg.addColorStop(0, "#070a06");
  bg.addColorStop(0.55, "#0d130b");
  bg.addColorStop(1, "#080e07");
  ctx.fillStyle = bg;
  ctx.fillRect(0, 0, w, h);
  if (look.base) {
    ctx.globalAlpha = 0.55;
    ctx.fillStyle = look.base;
    ctx.fillRect(0, 0, w, h);
    ctx.globalAlpha = 1;
  }
  const glow = (cx: number, cy: number, r: number, colour: string, alpha: number) => {
    const g = ctx.createRadialGradient(cx, cy, 0, cx, cy, r);
    g.addColorStop(0, withAlpha(colour, alpha));
    g.addColorStop(1, withAlpha(colour, 0));
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, w, h);
  };
  glow(0.85 * w, 0.06 * h, 0.62 * w, accent, 0.16);
  glow(0.08 * w, 0.98 * h, 0.55 * w, second, 0.09);
  ctx.strokeStyle = "rgba(255,255,255,0.024)";
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (let d = -h; d < w; d += 74) {
    ctx.moveTo(d, h);
    ctx.lineTo(d + h, 0);
  }
  ctx.stroke();
  const grain = grainPattern(ctx);
  if (grain) {
    ctx.fillStyle = grain;
    ctx.fillRect(0, 0, w, h);
  }
  const vignette = ctx.createRadialGradient(w / 2, h / 2, 0.36 * Math.min(w, h), w / 2, h / 2, 0.78 * Math.max(w, h));
  vignette.addColorStop(0, "rgba(0,0,0,0)");
  vignette.addColorStop(1, "rgba(0,0,0,0.34)");
  ctx.fillStyle = vignette;
  ctx.fillRect(0, 0, w, h);
  ctx.save();
  ctx.shadowColor = withAlpha(accent, 0.6);
  ctx.shadowBlur = 18;
  ctx.fillStyle = accent;
  ctx.fillRect(0, 0, w, 8);
  ctx.restore();
  if (look.frame !== false) {
    roundedRect(ctx, 26, 26, w - 52, h - 52, 26);
    ctx.strokeStyle = withAlpha(accent, 0.16);
    ctx.lineWidth = 2;
    ctx.stroke();
  }
}

// Text drawn with letter spacing, character by character; answers its width.
export function spacedText(card: Card, text: string, x: number, y: number, spacing: number, align: "left" | "right" = "left"): number {
  const { ctx } = card;
  const chars = Array.from(text);
  const widths = chars.map((ch) => ctx.measureText(ch).width);
  const total = widths.reduce((a, b) => a + b, 0) + spacing * Math.max(0, chars.length - 1);
  let at = align === "right" ? x - total : x;
  ctx.textAlign = "left";
  chars.forEach((ch, i) => {
    ctx.fillText(ch, at, y);
    at += widths[i] + spacing;
  });
  return total;
}

function diamond(ctx: CanvasRenderingContext2D, cx: number, cy: number, size: number, colour: string): void {
  ctx.save();
  ctx.translate(cx, cy);
  ctx.rotate(Math.PI / 4);
  ctx.fillStyle = colour;
  ctx.fillRect(-size / 2, -size / 2, size, size);
  ctx.restore();
}

export function drawHeader(card: Card, kicker: string, iconImage: HTMLImageElement | null): void {
  const { ctx, width: w, accent } = card;
  ctx.textAlign = "left";
  ctx.fillStyle = PALETTE.ink;
  ctx.font = font(700, 38);
  ctx.fillText("Marrowlight", MARGIN, 92);
  diamond(ctx, MARGIN + 6, 125, 10, accent);
  ctx.font = font(600, 20);
  ctx.fillStyle = PALETTE.mute;
  const room = w - 2 * MARGIN - 84 - 40;
  spacedText(card, cutToWidth(card.measure, kicker.toUpperCase(), font(600, 20), room), MARGIN + 22, 132, 3);
  if (iconImage) {
    const x = w - MARGIN - 84;
    const y = 44;
    ctx.save();
    ctx.shadowColor = withAlpha(accent, 0.45);
    ctx.shadowBlur = 24;
    roundedRect(ctx, x, y, 84, 84, 20);
    ctx.fillStyle = "#0b1009";
    ctx.fill();
    ctx.restore();
    ctx.save();
    roundedRect(ctx, x, y, 84, 84, 20);
    ctx.clip();
    ctx.drawImage(iconImage, x, y, 84, 84);
    ctx.restore();
    roundedRect(ctx, x, y, 84, 84, 20);
    ctx.strokeStyle = withAlpha(accent, 0.5);
    ctx.lineWidth = 2;
    ctx.stroke();
  }
}

export function drawFooter(card: Card, colour: string = PALETTE.faint): void {
  const { ctx, width: w, height: h, accent } = card;
  ctx.fillStyle = PALETTE.hairline;
  ctx.fillRect(MARGIN, h - 84, w - 2 * MARGIN, 1);
  ctx.font = font(500, 21);
  ctx.fillStyle = colour;
  const host = SITE_HOST.toUpperCase();
  const hostWidth = spacedText(card, host, MARGIN, h - 46, 1.5);
  diamond(ctx, MARGIN + hostWidth + 20, h - 53, 8, accent);
  ctx.fillStyle = colour;
  spacedText(card, `BUILT BY ${MAKER_NAME.toUpperCase()}`, MARGIN + hostWidth + 40, h - 46, 1.5);
}

export interface Tile {
  x: number;
  y: number;
  w: number;
  h: number;
  label: string;
  value: string;
  sub?: string | null;
  valueColour?: string;
}

export function drawTile(card: Card, t: Tile): void {
  const { ctx } = card;
  roundedRect(ctx, t.x, t.y, t.w, t.h, 22);
  ctx.fillStyle = PALETTE.panel;
  ctx.fill();
  ctx.strokeStyle = PALETTE.panelEdge;
  ctx.lineWidth = 1.5;
  ctx.stroke();
  ctx.textAlign = "left";
  ctx.font = font(600, 19);
  ctx.fillStyle = PALETTE.mute;
  spacedText(card, cutToWidth(card.measure, t.label.toUpperCase(), font(600, 19), t.w - 48), t.x + 24, t.y + 40, 2);
  const size = tileValueSize(card.measure, t.value, t.w, t.h);
  ctx.font = font(800, size);
  ctx.fillStyle = t.valueColour ?? PALETTE.ink;
  ctx.fillText(cutToWidth(card.measure, t.value, font(800, size), t.w - 48), t.x + 24, t.y + 40 + 14 + size);
  if (t.sub) {
    ctx.font = font(500, 21);
    ctx.fillStyle = PALETTE.mute;
    ctx.fillText(cutToWidth(card.measure, t.sub, font(500, 21), t.w - 48), t.x + 24, t.y + t.h - 24);
  }
}

// The win-rate ring: a faint track and an arc from the top, clockwise, of the rate (at least 0.02),
// coloured by it; "—" in the middle without a rate.
export function drawRing(card: Card, cx: number, cy: number, radius: number, rate: number | null): void {
  const { ctx, accent } = card;
  const thickness = Math.max(10, Math.round(0.16 * radius));
  const pct = rate === null ? null : Math.round(rate * 100);
  ctx.lineWidth = thickness;
  ctx.strokeStyle = "rgba(255,255,255,0.08)";
  ctx.beginPath();
  ctx.arc(cx, cy, radius, 0, Math.PI * 2);
  ctx.stroke();
  if (rate !== null) {
    const share = Math.max(0.02, Math.min(1, rate));
    ctx.strokeStyle = percentColour(pct, accent);
    ctx.lineCap = "round";
    ctx.beginPath();
    ctx.arc(cx, cy, radius, -Math.PI / 2, -Math.PI / 2 + share * Math.PI * 2);
    ctx.stroke();
    ctx.lineCap = "butt";
  }
  ctx.textAlign = "center";
  ctx.fillStyle = PALETTE.ink;
  ctx.font = font(800, Math.round(radius * 0.42));
  ctx.fillText(pct === null ? "—" : `${pct}%`, cx, cy + radius * 0.12);
  ctx.font = font(600, Math.max(14, Math.round(radius * 0.14)));
  ctx.fillStyle = PALETTE.mute;
  ctx.fillText("WIN RATE", cx, cy + radius * 0.42);
  ctx.textAlign = "left";
}

// A filled pill with dark capitals; answers its width.
export function drawPill(card: Card, text: string, x: number, y: number, fill: string, size = 22): number {
  const { ctx } = card;
  const label = text.toUpperCase();
  ctx.font = font(800, size);
  const w = ctx.measureText(label).width + 36;
  const h = size + 22;
  roundedRect(ctx, x, y, w, h, h / 2);
  ctx.fillStyle = fill;
  ctx.fill();
  ctx.fillStyle = PALETTE.pillText;
  ctx.textAlign = "left";
  ctx.fillText(label, x + 18, y + h / 2 + size * 0.36);
  return w;
}

// An outlined chip; answers its width.
export function drawChip(card: Card, text: string, x: number, y: number, colour: string, size = 22): number {
  const { ctx } = card;
  ctx.font = font(600, size);
  const w = ctx.measureText(text).width + 32;
  const h = size + 20;
  roundedRect(ctx, x, y, w, h, h / 2);
  ctx.strokeStyle = withAlpha(colour, 0.7);
  ctx.lineWidth = 2;
  ctx.stroke();
  ctx.fillStyle = colour;
  ctx.textAlign = "left";
  ctx.fillText(text, x + 16, y + h / 2 + size * 0.36);
  return w;
}

// A rounded track and a gradient fill of `share` (0-1), never shorter than its height.
export function drawBar(card: Card, x: number, y: number, w: number, h: number, share: number, colour: string): void {
  const { ctx } = card;
  roundedRect(ctx, x, y, w, h, h / 2);
  ctx.fillStyle = "rgba(255,255,255,0.07)";
  ctx.fill();
  const fill = Math.max(h, Math.min(w, w * (Number.isFinite(share) ? Math.max(0, share) : 0)));
  const g = ctx.createLinearGradient(x, 0, x + fill, 0);
  g.addColorStop(0, withAlpha(colour, 0.55));
  g.addColorStop(1, colour);
  roundedRect(ctx, x, y, fill, h, h / 2);
  ctx.fillStyle = g;
  ctx.fill();
}

// Colour pips in a row from (x, cy); answers the width drawn.
export function drawPips(card: Card, colours: readonly string[], x: number, cy: number, radius: number): number {
  const { ctx } = card;
  colours.forEach((c, i) => {
    ctx.beginPath();
    ctx.arc(x + radius + i * (radius * 2 + 10), cy, radius, 0, Math.PI * 2);
    ctx.fillStyle = PIP_COLOURS[c] ?? PIP_COLOURS.c;
    ctx.fill();
    ctx.strokeStyle = "rgba(0,0,0,0.35)";
    ctx.lineWidth = 2;
    ctx.stroke();
  });
  return colours.length === 0 ? 0 : colours.length * (radius * 2 + 10) - 10;
}

// A panel: a rounded rectangle in the panel colours.
export function drawPanel(card: Card, x: number, y: number, w: number, h: number, radius = 24): void {
  const { ctx } = card;
  roundedRect(ctx, x, y, w, h, radius);
  ctx.fillStyle = PALETTE.panel;
  ctx.fill();
  ctx.strokeStyle = PALETTE.panelEdge;
  ctx.lineWidth = 1.5;
  ctx.stroke();
}

// Starts a card: canvas, background and header with the icon when it loaded.
export async function startCard(width: number, height: number, kicker: string, look: CardLook = {}): Promise<Card> {
  const card = createCard(width, height, look);
  const iconImage = await appIcon();
  drawBackground(card, look);
  drawHeader(card, kicker, iconImage);
  return card;
}
