// The game's import text of a list, and the display rule of two-faced names in it.
import { oneLine } from "../shared/oneLine";

// One line of a list; the card's layout and type line, when the entry carries them, steer the
// two-faced name rule ahead of any looked-up facts.
export interface ImportEntry {
  count: number;
  name: string;
  layout?: string | null;
  typeLine?: string | null;
}

export interface ImportList {
  commander?: string | null;
  main: readonly ImportEntry[];
  side: readonly ImportEntry[];
}

// Card facts the display rule reads: its layout and type line when known.
export interface NameFacts {
  layout?: string | null;
  typeLine?: string | null;
}

const ROOM_WORDS = new RegExp(
  `\\b(${"Room Chamber Hall Gallery Kitchen Sauna Parlor Cellar Corridor Stairs Yard Maze Lab Diner Aquarium Closet Attic Gazebo Oubliette Salon Study Pit Arcade Booth Cistern Vents Abattoir Theater Crypt Foyer Elevator Pool Gym Studio Office Lounge Tunnel Rotunda".split(" ").join("|")})\\b`,
  "i",
);
const SINGLE_WORD = /^[\p{L}'-]+$/u;
const INSTANT_OR_SORCERY = /^\s*(instant|sorcery)/i;

// Whether a two-faced card is a split card (both halves named) rather than one with a back face.
export function isSplitName(name: string, facts: NameFacts = {}): boolean {
  const layout = typeof facts.layout === "string" ? facts.layout.trim().toLowerCase() : "";
  if (layout !== "") return layout === "split";
  const typeLine = typeof facts.typeLine === "string" ? facts.typeLine : "";
  if (typeLine !== "") {
    if (/\bRoom\b/.test(typeLine)) return true;
    if (typeLine.includes(" // ") && !/Adventure/.test(typeLine)) {
      return typeLine.split(" // ").every((t) => INSTANT_OR_SORCERY.test(t));
    }
    return false;
  }
  const faces = name.split(" // ");
  if (faces.length < 2) return false;
  if (faces.some((f) => ROOM_WORDS.test(f))) return true;
  return faces.every((f) => SINGLE_WORD.test(f.trim()));
}

// The name as decklists write it, on one line: split cards keep the whole name, other two-faced
// cards the front face alone.
export function displayCardName(name: string, facts: NameFacts = {}): string {
  const flat = oneLine(name);
  if (!flat.includes(" // ")) return flat;
  return isSplitName(flat, facts) ? flat : flat.split(" // ")[0].trimEnd();
}

function hasFacts(e: ImportEntry): boolean {
  return (typeof e.layout === "string" && e.layout.trim() !== "") || (typeof e.typeLine === "string" && e.typeLine.trim() !== "");
}

function entryLines(entries: readonly ImportEntry[], factsOf: (name: string) => NameFacts): string[] {
  const out: string[] = [];
  for (const e of entries) {
    // A count the game cannot import (zero, negative, fractional) is left out rather than written.
    if (!Number.isInteger(e.count) || e.count < 1) continue;
    const facts = hasFacts(e) ? { layout: e.layout, typeLine: e.typeLine } : factsOf(e.name);
    const name = displayCardName(e.name, facts);
    if (name !== "") out.push(`${e.count} ${name}`);
  }
  return out;
}

// The import text: an optional "Commander" section, "Deck" with the main entries and, when there is
// one, the "Sideboard" section; names by the display rule, one line per usable entry.
export function importText(list: ImportList, factsOf: (name: string) => NameFacts = () => ({})): string {
  const lines: string[] = [];
  const commander = typeof list.commander === "string" ? oneLine(list.commander) : "";
  if (commander !== "") lines.push("Commander", `1 ${displayCardName(commander, factsOf(commander))}`, "");
  lines.push("Deck", ...entryLines(list.main, factsOf));
  const side = entryLines(list.side, factsOf);
  if (side.length > 0) lines.push("", "Sideboard", ...side);
  return lines.join("\n");
}

const CARD_LINE = /^(\d+)\s+(.+)$/;

// A text form with every "{count} {name}" line's name put through the display rule; other lines stay.
export function normalizeImportText(text: string, factsOf: (name: string) => NameFacts = () => ({})): string {
  return text
    .split("\n")
    .map((raw) => {
      const m = CARD_LINE.exec(raw.trim());
      return m ? `${m[1]} ${displayCardName(m[2], factsOf(m[2]))}` : raw;
    })
    .join("\n");
}
