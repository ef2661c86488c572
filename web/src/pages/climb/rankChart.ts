// The geometry of the rank chart: where each sample sits, the smooth line through them, the grid, the
// coloured segments and marked dots, and the hover box. Pure, so the page draws plain SVG from it and
// a hover costs one binary search.
import { mythicAxisLabel, rankAxisRange, rankLabel, scoreLabel } from "../../tracker/rank";
import { DAY_MS, localDateOf } from "../../meta/calendar";
import { dateFormat } from "../../shared/dateFormat";
import { deckColour, UNKNOWN_DECK, type RankSample } from "./climbModel";

export const CHART = { width: 680, height: 250, left: 66, right: 18, top: 16, bottom: 26 } as const;
export const PLOT_WIDTH = CHART.width - CHART.left - CHART.right;
export const PLOT_HEIGHT = CHART.height - CHART.top - CHART.bottom;
export const BASELINE = CHART.top + PLOT_HEIGHT;

export interface ChartPoint {
  x: number;
  y: number;
  sample: RankSample;
}

export interface GridLine {
  at: number;
  label: string;
}

// Where a label's text goes: its baseline point and which end of the text sits there.
export interface LabelSpot {
  x: number;
  y: number;
  anchor: "start" | "middle" | "end";
}

export interface Segment {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  deckKey: string;
  colour: string;
}

export interface Dot {
  index: number;
  x: number;
  y: number;
  deckKey: string;
  colour: string;
}

// Everything of one deck drawn as one path: its segments of the line, or its marked dots. A chart of
// thousands of samples stays a handful of elements.
export interface DeckPath {
  deckKey: string;
  colour: string;
  d: string;
}

export interface ChartGeometry {
  points: ChartPoint[];
  low: number;
  high: number;
  line: string;
  area: string | null;
  hGrid: GridLine[];
  vGrid: GridLine[];
  segments: Segment[];
  dots: Dot[];
  dotRadius: number;
  segmentPaths: DeckPath[];
  dotPaths: DeckPath[];
  now: Dot | null;
  peak: Dot | null;
  // Where the peak's label sits: clear of every mark, or none without a peak.
  peakLabel: LabelSpot | null;
}

const fixed = (n: number) => (Number.isFinite(n) ? Math.round(n * 100) / 100 : 0);

// The tangents of a monotone cubic through the points (Fritsch–Carlson): no overshoot between samples,
// so the line never shows a rank the player did not pass through. Points at one instant have no slope.
export function monotoneTangents(xs: readonly number[], ys: readonly number[]): number[] {
  const n = xs.length;
  if (n < 2) return new Array<number>(n).fill(0);
  const secant: number[] = [];
  for (let i = 0; i < n - 1; i += 1) {
    const dx = xs[i + 1] - xs[i];
    secant.push(dx > 0 ? (ys[i + 1] - ys[i]) / dx : 0);
  }
  const m: number[] = new Array<number>(n);
  m[0] = secant[0];
  m[n - 1] = secant[n - 2];
  for (let i = 1; i < n - 1; i += 1) m[i] = secant[i - 1] * secant[i] <= 0 ? 0 : (secant[i - 1] + secant[i]) / 2;
  for (let i = 0; i < n - 1; i += 1) {
    if (secant[i] === 0) {
      m[i] = 0;
      m[i + 1] = 0;
      continue;
    }
    const a = m[i] / secant[i];
    const b = m[i + 1] / secant[i];
    const s = a * a + b * b;
    if (s > 9) {
      const t = 3 / Math.sqrt(s);
      m[i] = t * a * secant[i];
      m[i + 1] = t * b * secant[i];
    }
  }
  return m;
}

// The pieces of the monotone cubic between neighbouring points, each as "C" path data from the first.
function cubicPieces(points: readonly { x: number; y: number }[]): string[] {
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const m = monotoneTangents(xs, ys);
  const out: string[] = [];
  for (let i = 0; i < points.length - 1; i += 1) {
    const h = (xs[i + 1] - xs[i]) / 3;
    out.push(`C${fixed(xs[i] + h)},${fixed(ys[i] + m[i] * h)} ${fixed(xs[i + 1] - h)},${fixed(ys[i + 1] - m[i + 1] * h)} ${fixed(xs[i + 1])},${fixed(ys[i + 1])}`);
  }
  return out;
}

const moveTo = (p: { x: number; y: number }) => `M${fixed(p.x)},${fixed(p.y)}`;

// The SVG path of the monotone cubic through the points.
export function monotonePath(points: readonly { x: number; y: number }[]): string {
  if (points.length === 0) return "";
  return [moveTo(points[0]), ...cubicPieces(points)].join(" ");
}

// Paths of pieces grouped by deck, in the order the decks first appear.
function byDeck(items: readonly { deckKey: string; colour: string; d: string }[]): DeckPath[] {
  const out = new Map<string, DeckPath>();
  for (const item of items) {
    const path = out.get(item.deckKey);
    if (path) path.d += ` ${item.d}`;
    else out.set(item.deckKey, { ...item });
  }
  return [...out.values()];
}

const circle = (x: number, y: number, r: number) =>
  `M${fixed(x - r)},${fixed(y)} a${r},${r} 0 1,0 ${fixed(2 * r)},0 a${r},${r} 0 1,0 ${fixed(-2 * r)},0`;

const SHORT_DATE: Intl.DateTimeFormatOptions = { month: "short", day: "numeric" };
const HOUR: Intl.DateTimeFormatOptions = { hour: "numeric" };
const HOUR_MINUTE: Intl.DateTimeFormatOptions = { hour: "numeric", minute: "2-digit" };

function formatted(ms: number, options: Intl.DateTimeFormatOptions): string {
  try {
    return dateFormat(undefined, options).format(ms);
  } catch {
    return "—";
  }
}

const shortDate = (ms: number) => formatted(ms, SHORT_DATE);

const HOUR_MS = 3_600_000;
// Labels along the time axis: at most this many, so each stays readable beside the next.
const MAX_TIME_LABELS = 5;
const HOUR_STEPS = [1, 2, 3, 4, 6, 12, 24];
const DAY_STEPS = [1, 2, 3, 4, 7, 14, 28, 56, 91, 182, 364];
// Below this span the axis counts hours; from it on, days.
const HOURS_AXIS_BELOW_MS = 2 * DAY_MS;

// The time axis from t0 to t1: whole local days, each date once, from a span of two days; under that,
// whole hours, with the date on the first label of each day. Labels sit at their own times, so a label
// means the moment under it. A span under an hour (or a single sample) shows its start alone.
export function timeAxis(t0: number, t1: number): GridLine[] {
  const span = Math.max(0, t1 - t0);
  const xOf = (t: number) => CHART.left + ((t - t0) / Math.max(1, span)) * PLOT_WIDTH;
  if (span < HOUR_MS) return [{ at: CHART.left, label: `${shortDate(t0)}, ${formatted(t0, HOUR_MINUTE)}` }];
  const ticks: number[] = [];
  if (span < HOURS_AXIS_BELOW_MS) {
    const step = HOUR_STEPS.find((h) => Math.floor(span / (h * HOUR_MS)) + 1 <= MAX_TIME_LABELS) ?? 24;
    const d = new Date(t0);
    d.setMinutes(0, 0, 0);
    if (d.getTime() < t0) d.setHours(d.getHours() + 1);
    while (d.getHours() % step !== 0) d.setHours(d.getHours() + 1);
    for (; d.getTime() <= t1; d.setHours(d.getHours() + step)) ticks.push(d.getTime());
    let day = "";
    return ticks.map((t) => {
      const today = localDateOf(t);
      const label = today === day ? formatted(t, HOUR) : `${shortDate(t)}, ${formatted(t, HOUR)}`;
      day = today;
      return { at: xOf(t), label };
    });
  }
  const days = span / DAY_MS;
  const step = DAY_STEPS.find((n) => Math.floor(days / n) + 1 <= MAX_TIME_LABELS) ?? Math.ceil(days / (MAX_TIME_LABELS - 1));
  const d = new Date(t0);
  d.setHours(0, 0, 0, 0);
  if (d.getTime() < t0) d.setDate(d.getDate() + 1);
  for (; d.getTime() <= t1; d.setDate(d.getDate() + step)) ticks.push(d.getTime());
  return ticks.map((t) => ({ at: xOf(t), label: shortDate(t) }));
}

// The peak label's text box around its baseline point (10 px text, four letters).
const PEAK_LABEL = { width: 22, ascent: 8, descent: 2 } as const;
const PEAK_RADIUS = 4.5;
const NOW_RADIUS = 9;

interface Mark {
  x: number;
  y: number;
  r: number;
}

function labelBox(spot: LabelSpot): { x1: number; x2: number; y1: number; y2: number } {
  const x1 = spot.anchor === "start" ? spot.x : spot.anchor === "end" ? spot.x - PEAK_LABEL.width : spot.x - PEAK_LABEL.width / 2;
  return { x1, x2: x1 + PEAK_LABEL.width, y1: spot.y - PEAK_LABEL.ascent, y2: spot.y + PEAK_LABEL.descent };
}

function covers(box: ReturnType<typeof labelBox>, mark: Mark): boolean {
  const dx = Math.max(box.x1 - mark.x, 0, mark.x - box.x2);
  const dy = Math.max(box.y1 - mark.y, 0, mark.y - box.y2);
  return dx * dx + dy * dy < mark.r * mark.r;
}

// The peak label's place: above its dot, else to its right, its left or below it; the first of these
// that stays inside the drawing and covers no mark (a dot, the peak's own, the "now" dot), else the
// first inside the drawing.
export function peakLabelSpot(peak: { x: number; y: number }, marks: readonly Mark[]): LabelSpot {
  const gap = PEAK_RADIUS + 3;
  const candidates: LabelSpot[] = [
    { x: peak.x, y: peak.y - gap, anchor: "middle" },
    { x: peak.x + gap, y: peak.y + 3.5, anchor: "start" },
    { x: peak.x - gap, y: peak.y + 3.5, anchor: "end" },
    { x: peak.x, y: peak.y + gap + PEAK_LABEL.ascent, anchor: "middle" },
  ];
  const inside = candidates.filter((c) => {
    const b = labelBox(c);
    return b.x1 >= 0 && b.x2 <= CHART.width && b.y1 >= 0 && b.y2 <= BASELINE + CHART.bottom / 2;
  });
  const all = [{ ...peak, r: PEAK_RADIUS }, ...marks];
  return inside.find((c) => !all.some((m) => covers(labelBox(c), m))) ?? inside[0] ?? candidates[0];
}

// Horizontal grid lines: quarters of the axis in Mythic, else whole steps (doubled until at most six
// fit), labelled by rank.
export function horizontalGrid(low: number, high: number, allMythic: boolean): GridLine[] {
  if (allMythic) {
    return [0, 1, 2, 3, 4].map((k) => {
      const at = low + ((high - low) * k) / 4;
      return { at, label: `Mythic ${mythicAxisLabel(at, high - low)}` };
    });
  }
  let step = 1;
  while ((high - low) / step > 6) step *= 2;
  const out: GridLine[] = [];
  for (let at = low; at <= high && at <= 20; at += step) out.push({ at, label: scoreLabel(at) });
  return out;
}

// Columns of the plot a drawn point stands for: a pixel, not thousands of samples.
const COLUMNS_PER_PIXEL = 1;

// The points the line is drawn through: every point while they fit the plot's columns; beyond that, of
// each column its first and last point and its highest and lowest, which draw the same picture.
export function drawnIndices(points: readonly { x: number; y: number }[]): number[] {
  const n = points.length;
  if (n <= PLOT_WIDTH * COLUMNS_PER_PIXEL) return points.map((_, i) => i);
  const column = (i: number) => Math.floor(points[i].x * COLUMNS_PER_PIXEL);
  const keep: number[] = [];
  for (let i = 0; i < n; ) {
    let j = i;
    let lo = i;
    let hi = i;
    while (j + 1 < n && column(j + 1) === column(i)) {
      j += 1;
      if (points[j].y < points[lo].y) lo = j;
      if (points[j].y > points[hi].y) hi = j;
    }
    for (const k of [...new Set([i, lo, hi, j])].sort((a, b) => a - b)) keep.push(k);
    i = j + 1;
  }
  return keep;
}

export function chartGeometry(samples: readonly RankSample[]): ChartGeometry {
  const scores = samples.map((s) => s.rank.score);
  const { low, high } = rankAxisRange(scores);
  const span = high - low > 0 ? high - low : 1;
  const t0 = samples.length > 0 ? samples[0].at : 0;
  const timeSpan = samples.length > 0 ? samples[samples.length - 1].at - t0 : 0;
  const points: ChartPoint[] = samples.map((sample) => ({
    x: CHART.left + ((sample.at - t0) / Math.max(1, timeSpan)) * PLOT_WIDTH,
    y: CHART.top + (1 - (sample.rank.score - low) / span) * PLOT_HEIGHT,
    sample,
  }));
  const drawn = drawnIndices(points).map((i) => points[i]);
  const pieces = cubicPieces(drawn);
  const line = drawn.length > 0 ? [moveTo(drawn[0]), ...pieces].join(" ") : "";
  const area =
    drawn.length > 1 ? `${line} L${fixed(drawn[drawn.length - 1].x)},${BASELINE} L${fixed(drawn[0].x)},${BASELINE} Z` : null;
  const allMythic = scores.length > 0 && scores.every((s) => s >= 20);
  const vGrid: GridLine[] = points.length === 0 ? [] : timeAxis(t0, t0 + timeSpan);
  const segments: Segment[] = [];
  for (let i = 0; i < drawn.length - 1; i += 1) {
    const key = drawn[i].sample.deckKey !== "" ? drawn[i].sample.deckKey : drawn[i + 1].sample.deckKey;
    segments.push({ x1: drawn[i].x, y1: drawn[i].y, x2: drawn[i + 1].x, y2: drawn[i + 1].y, deckKey: key, colour: deckColour(key) });
  }
  const dotAt = (index: number): Dot => {
    const p = points[index];
    return { index, x: p.x, y: p.y, deckKey: p.sample.deckKey, colour: deckColour(p.sample.deckKey) };
  };
  const dots: Dot[] = [];
  for (let i = 0; i < points.length - 1; i += 1) {
    const prev = i > 0 ? points[i - 1].sample : null;
    const s = points[i].sample;
    if (!prev || prev.rank.score !== s.rank.score || prev.deckKey !== s.deckKey) dots.push(dotAt(i));
  }
  let peakIndex = -1;
  for (let i = 0; i < points.length; i += 1) if (peakIndex < 0 || scores[i] > scores[peakIndex]) peakIndex = i;
  const dotRadius = dots.length > 40 ? 2.5 : 3.5;
  // Dots of one deck on one spot of a column are one dot to the eye.
  const spots = new Set<string>();
  const shownDots = dots.filter((d) => {
    const spot = `${Math.floor(d.x * COLUMNS_PER_PIXEL)}|${Math.round(d.y * COLUMNS_PER_PIXEL)}|${d.deckKey}`;
    if (spots.has(spot)) return false;
    spots.add(spot);
    return true;
  });
  const now = points.length > 0 ? dotAt(points.length - 1) : null;
  const peak = peakIndex >= 0 && peakIndex < points.length - 1 ? dotAt(peakIndex) : null;
  return {
    points,
    low,
    high,
    line,
    segmentPaths: byDeck(segments.map((seg, i) => ({ deckKey: seg.deckKey, colour: seg.colour, d: `${moveTo(drawn[i])} ${pieces[i]}` }))),
    dotPaths: byDeck(shownDots.map((d) => ({ deckKey: d.deckKey, colour: d.colour, d: circle(d.x, d.y, dotRadius) }))),
    area,
    hGrid: horizontalGrid(low, high, allMythic).map((g) => ({ at: CHART.top + (1 - (g.at - low) / span) * PLOT_HEIGHT, label: g.label })),
    vGrid,
    segments,
    dots,
    dotRadius,
    now,
    peak,
    peakLabel: peak
      ? peakLabelSpot(peak, [...shownDots.map((d) => ({ x: d.x, y: d.y, r: dotRadius })), ...(now ? [{ x: now.x, y: now.y, r: NOW_RADIUS }] : [])])
      : null,
  };
}

// The index of the point nearest to `x` horizontally, by binary search over the points' x (ascending);
// -1 without points. A tie goes to the earlier point.
export function nearestPointIndex(points: readonly { x: number }[], x: number): number {
  const n = points.length;
  if (n === 0) return -1;
  let lo = 0;
  let hi = n - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (points[mid].x < x) lo = mid + 1;
    else hi = mid;
  }
  let at = lo > 0 && Math.abs(points[lo - 1].x - x) <= Math.abs(points[lo].x - x) ? lo - 1 : lo;
  while (at > 0 && points[at - 1].x === points[at].x) at -= 1;
  return at;
}

export interface HoverBox {
  x: number;
  y: number;
  width: number;
  height: number;
  lines: string[];
}

const HOVER_TIME: Intl.DateTimeFormatOptions = { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" };

// The three lines of the hover box of a sample: rank, deck and time.
export function hoverLines(sample: RankSample): string[] {
  let when = "—";
  try {
    when = dateFormat(undefined, HOVER_TIME).format(sample.at);
  } catch {
    // A stamp no date holds keeps the dash.
  }
  return [rankLabel(sample.rank), sample.deckName !== "" ? sample.deckName : UNKNOWN_DECK, when];
}

// The hover box of a point: wide enough for its longest line, inside the plot horizontally, above the
// point unless that would cross the top.
export function hoverBox(point: { x: number; y: number }, lines: readonly string[]): HoverBox {
  const longest = lines.reduce((n, l) => Math.max(n, l.length), 0);
  const width = Math.max(120, 6.6 * longest + 16);
  const height = 14 * lines.length + 12;
  const minX = CHART.left;
  const maxX = CHART.width - CHART.right - width;
  const x = Math.min(Math.max(point.x - width / 2, minX), Math.max(minX, maxX));
  const above = point.y - 10 - height;
  const y = above < CHART.top ? point.y + 10 : above;
  return { x, y, width, height, lines: [...lines] };
}
