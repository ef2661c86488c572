// The measuring side of the share cards: font sizes that fit, text wrapped and cut, the deck card's two
// columns, row heights and file names. Pure; the width of a text comes from an injected measurer, which
// the cards take from their canvas and tests from a fixed-width one.

// The width in pixels of `text` drawn in the CSS font `font`.
export type TextMeasure = (text: string, font: string) => number;

export const FONT_FAMILY = '"Segoe UI", system-ui, sans-serif';
export const font = (weight: number, size: number) => `${weight} ${size}px ${FONT_FAMILY}`;

export const ELLIPSIS = "…";

// `text` cut to `maxWidth`, ending with "…" when it had to be cut.
export function cutToWidth(measure: TextMeasure, text: string, fontSpec: string, maxWidth: number): string {
  if (measure(text, fontSpec) <= maxWidth) return text;
  const chars = Array.from(text);
  let lo = 0;
  let hi = chars.length;
  // The longest prefix that still fits with the ellipsis.
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (measure(chars.slice(0, mid).join("").trimEnd() + ELLIPSIS, fontSpec) <= maxWidth) lo = mid;
    else hi = mid - 1;
  }
  return chars.slice(0, lo).join("").trimEnd() + ELLIPSIS;
}

// `text` wrapped at spaces into lines of at most `maxWidth`; a word wider than a line is cut. With more
// text than `maxLines` lines hold, the last line takes the rest and is cut with "…".
export function wrapLines(measure: TextMeasure, text: string, fontSpec: string, maxWidth: number, maxLines: number): string[] {
  const words = String(text ?? "").split(/\s+/).filter((w) => w !== "");
  const lines: string[] = [];
  let i = 0;
  while (i < words.length && lines.length < maxLines) {
    let line = words[i++];
    while (i < words.length && measure(`${line} ${words[i]}`, fontSpec) <= maxWidth) line += ` ${words[i++]}`;
    lines.push(line);
  }
  if (i < words.length) lines.push(cutToWidth(measure, [lines.pop(), ...words.slice(i)].join(" "), fontSpec, maxWidth));
  return lines.map((l) => cutToWidth(measure, l, fontSpec, maxWidth));
}

export interface FittedText {
  size: number;
  lines: string[];
}

// The largest size from `from` down to `to` (in `step`s) at which `text` wraps into `maxLines` lines of
// `maxWidth`; at the smallest size the text is wrapped and cut to those lines.
export function fitWrapped(
  measure: TextMeasure,
  text: string,
  fontAt: (size: number) => string,
  maxWidth: number,
  maxLines: number,
  from: number,
  to: number,
  step = 2,
): FittedText {
  for (let size = from; size >= to; size -= step) {
    const lines = wrapLines(measure, text, fontAt(size), maxWidth, Number.MAX_SAFE_INTEGER);
    if (lines.length <= maxLines) return { size, lines };
  }
  return { size: to, lines: wrapLines(measure, text, fontAt(to), maxWidth, maxLines) };
}

// The largest whole size from `from` down to `to` at which one line of `text` fits `maxWidth`.
export function fitSize(measure: TextMeasure, text: string, fontAt: (size: number) => string, maxWidth: number, from: number, to: number): number {
  for (let size = Math.floor(from); size > to; size -= 1) if (measure(text, fontAt(size)) <= maxWidth) return size;
  return to;
}

// A stat tile's value size: the largest from min(46, 0.3 × the tile's height) down to 26 that fits.
export function tileValueSize(measure: TextMeasure, value: string, tileWidth: number, tileHeight: number, inset = 24): number {
  return fitSize(measure, value, (s) => font(800, s), tileWidth - 2 * inset, Math.min(46, 0.3 * tileHeight), 26);
}

// The file-name part of a deck name: lower case, every run of other characters than a-z and 0-9 as "-",
// no hyphens at either end, at most 40 characters; "deck" when nothing is left.
export function fileSlug(name: string): string {
  const slug = String(name ?? "")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 40)
    .replace(/-+$/g, "");
  return slug === "" ? "deck" : slug;
}

export interface ColumnGroup {
  rows: number;
}

export interface DeckColumns {
  // Index of the first group of the right column (the number of groups on the left).
  split: number;
  rowHeight: number;
  headingSize: number;
  rowSize: number;
  pipRadius: number;
}

export const DECK_LIST_BOTTOM = 1222;
export const DECK_MORE_Y = 1246;

// The deck card's two columns: split between groups where the two columns' row counts (a heading
// counts as a row) differ least, the first such split; the row height from the taller column.
export function deckColumns(groups: readonly ColumnGroup[], top: number): DeckColumns {
  const rowsOf = (from: number, to: number) => groups.slice(from, to).reduce((n, g) => n + g.rows + 1, 0);
  // One group (or none) fills the left column; otherwise the split lies between two groups.
  let split = Math.min(1, groups.length);
  let bestDiff = Infinity;
  for (let s = 1; s < groups.length; s += 1) {
    const diff = Math.abs(rowsOf(0, s) - rowsOf(s, groups.length));
    if (diff < bestDiff) {
      bestDiff = diff;
      split = s;
    }
  }
  const rows = Math.max(rowsOf(0, split), rowsOf(split, groups.length));
  const groupCount = Math.max(split, groups.length - split);
  const raw = Math.floor((DECK_LIST_BOTTOM - top) / (rows + 0.72 + 0.3 * (Math.max(1, groupCount) - 1)));
  const rowHeight = Math.min(60, Math.max(36, Number.isFinite(raw) ? raw : 60));
  return {
    split,
    rowHeight,
    headingSize: Math.max(19, Math.round(0.38 * rowHeight)),
    rowSize: Math.max(22, Math.round(0.48 * rowHeight)),
    pipRadius: Math.max(6, Math.round(0.13 * rowHeight)),
  };
}

// Row height of the matchups card's table: the space shared by the rows, between 46 and 96.
export const matchupRowHeight = (space: number, rows: number) => Math.min(96, Math.max(46, Math.floor(space / Math.max(1, rows))));

// Row height of the climb card's deck rows.
export const climbRowHeight = (panelHeight: number, rows: number) => Math.min(62, Math.floor((panelHeight - 64) / Math.max(1, rows)));
