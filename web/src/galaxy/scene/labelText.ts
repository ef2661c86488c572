// Text for name labels, drawn on a canvas: as large as fits (64 px, shrinking by 3 px down to 38 px),
// then cut with "…", with a dark outline so it reads over bright stars.

export const LABEL_WIDTH = 512;
export const LABEL_HEIGHT = 88;
const LARGEST = 64;
const SMALLEST = 38;
const SHRINK = 3;
const PAD = 10;

export interface TextMeasurer {
  font: string;
  measureText(text: string): { width: number };
}

/** The font size and text a label uses: the largest size that fits, else the smallest, cut. */
export function fitLabel(ctx: TextMeasurer, text: string, family = "system-ui, sans-serif"): { size: number; text: string } {
  const room = LABEL_WIDTH - 2 * PAD;
  for (let size = LARGEST; size >= SMALLEST; size -= SHRINK) {
    ctx.font = `600 ${size}px ${family}`;
    if (ctx.measureText(text).width <= room) return { size, text };
  }
  ctx.font = `600 ${SMALLEST}px ${family}`;
  const chars = Array.from(text);
  let keep = chars.length;
  while (keep > 0 && ctx.measureText(`${chars.slice(0, keep).join("").trimEnd()}…`).width > room) keep--;
  return { size: SMALLEST, text: `${chars.slice(0, keep).join("").trimEnd()}…` };
}

/** Draws a label on a 512 × 88 canvas. */
export function drawLabel(canvas: HTMLCanvasElement, text: string): void {
  canvas.width = LABEL_WIDTH;
  canvas.height = LABEL_HEIGHT;
  const ctx = canvas.getContext("2d");
  if (!ctx) return;
  ctx.clearRect(0, 0, LABEL_WIDTH, LABEL_HEIGHT);
  const fit = fitLabel(ctx, text);
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.lineJoin = "round";
  ctx.lineWidth = Math.max(4, fit.size * 0.16);
  ctx.strokeStyle = "rgba(3, 4, 12, 0.92)";
  ctx.fillStyle = "rgba(236, 240, 255, 0.96)";
  ctx.strokeText(fit.text, LABEL_WIDTH / 2, LABEL_HEIGHT / 2);
  ctx.fillText(fit.text, LABEL_WIDTH / 2, LABEL_HEIGHT / 2);
}
