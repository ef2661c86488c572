// Reads a pasted decklist (the game's export, other clients' exports) into main and side entries.
import type { ImportEntry } from "./importText";

export interface PastedList {
  main: ImportEntry[];
  side: ImportEntry[];
  skipped: string[];
}

const MAIN_HEADERS = new Set(["deck", "mainboard", "main"]);
const SIDE_HEADERS = new Set(["sideboard", "side"]);
const IGNORED_HEADERS = new Set(["commander", "companion", "about"]);
// A count, an optional "x", blanks and the name.
const CARD_LINE = /^(\d+)x?\s+(.+)$/i;
// A trailing set code in brackets, with an optional collector number after it.
const SET_SUFFIX = /\s*\([A-Z0-9]{2,6}\)(\s+\S+)?\s*$/;
// Zero-width characters and the byte-order mark that copies from web pages and chats carry.
const INVISIBLE = /[\u200B-\u200D\u2060\uFEFF]/g;
export const MAX_COUNT = 250;
// Longer lines are no card line; they are kept (shortened) among the skipped ones.
const MAX_LINE = 300;
export const SIDEBOARD_AFTER = 40;

// Parses the text: headers switch sections, an empty line followed by cards switches a main of at
// least 40 cards to the sideboard, counts are clamped to 1-250 and set codes are dropped.
export function parsePastedList(text: string): PastedList {
  const out: PastedList = { main: [], side: [], skipped: [] };
  let section: "main" | "side" | "ignored" = "main";
  let gap = false;
  let mainCount = 0;
  for (const raw of String(text ?? "").split(/\r?\n/)) {
    const line = raw.replace(INVISIBLE, "").replace(/\t/g, " ").trim();
    if (line === "") {
      gap = true;
      continue;
    }
    const header = line.toLowerCase().replace(/:$/, "");
    if (MAIN_HEADERS.has(header) || SIDE_HEADERS.has(header) || IGNORED_HEADERS.has(header)) {
      section = MAIN_HEADERS.has(header) ? "main" : SIDE_HEADERS.has(header) ? "side" : "ignored";
      gap = false;
      continue;
    }
    if (section === "ignored") continue;
    const m = line.length <= MAX_LINE ? CARD_LINE.exec(line) : null;
    if (!m) {
      out.skipped.push(line.length > MAX_LINE ? `${line.slice(0, MAX_LINE)}…` : line);
      continue;
    }
    if (gap && section === "main" && mainCount >= SIDEBOARD_AFTER) section = "side";
    gap = false;
    const name = m[2].replace(SET_SUFFIX, "").trim();
    if (name === "") continue;
    const count = Math.min(MAX_COUNT, Math.max(1, Number.parseInt(m[1], 10) || 1));
    if (section === "main") {
      out.main.push({ name, count });
      mainCount += count;
    } else out.side.push({ name, count });
  }
  return out;
}
