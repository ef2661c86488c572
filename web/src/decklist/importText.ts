// The game's import text of a decklist ("Deck", one "<count> <name>" line per card, "Sideboard"…) and
// the way the game writes the names of two-faced cards in it.

export interface ImportCard {
  count: number;
  name: string;
  layout?: string;
  typeLine?: string;
}

export interface ImportList {
  commander?: string;
  mainboard: readonly ImportCard[];
  sideboard: readonly ImportCard[];
}

const ROOM_WORDS = [
  "Room", "Chamber", "Hall", "Gallery", "Kitchen", "Sauna", "Parlor", "Cellar", "Corridor", "Stairs", "Yard",
  "Maze", "Lab", "Diner", "Aquarium", "Closet", "Attic", "Gazebo", "Oubliette", "Salon", "Study", "Pit",
  "Arcade", "Booth", "Cistern", "Vents", "Abattoir", "Theater", "Crypt", "Foyer", "Elevator", "Pool", "Gym",
  "Studio", "Office", "Lounge", "Tunnel", "Rotunda",
];
const ROOM_WORD = new RegExp(`\\b(?:${ROOM_WORDS.join("|")})\\b`, "i");
const SINGLE_WORD = /^[A-Za-z'\-]+$/;

// Line breaks and other line separators inside a feed name would add lines to the text: one blank.
export function oneLine(text: string): string {
  return text.replace(/[\r\n\u0085\u2028\u2029\v\f]+/g, " ").replace(/[ \t]{2,}/g, " ");
}

function isSplitCard(faces: string[], layout: string | undefined, typeLine: string | undefined): boolean {
  if (typeof layout === "string" && layout.trim() !== "") return layout.trim().toLowerCase() === "split";
  if (typeof typeLine === "string" && typeLine.trim() !== "") {
    if (/\bRoom\b/.test(typeLine)) return true;
    if (!typeLine.includes(" // ") || /Adventure/.test(typeLine)) return false;
    return typeLine.split(" // ").every((t) => /^\s*(Instant|Sorcery)/.test(t));
  }
  if (faces.length < 2) return false;
  return faces.some((f) => ROOM_WORD.test(f)) || faces.every((f) => SINGLE_WORD.test(f.trim()));
}

// A card's name as the game's import text writes it: split cards (and rooms) keep both halves, every
// other two-faced card its front face alone.
export function importCardName(name: string, layout?: string, typeLine?: string): string {
  const flat = oneLine(name).trim();
  const faces = flat.split(" // ");
  if (faces.length < 2) return flat;
  return isSplitCard(faces, layout, typeLine) ? flat : faces[0].trimEnd();
}

function cardLines(cards: readonly ImportCard[]): string[] {
  const out: string[] = [];
  for (const card of cards) {
    if (!Number.isInteger(card.count) || card.count < 1) continue;
    const name = importCardName(card.name, card.layout, card.typeLine);
    if (name !== "") out.push(`${card.count} ${name}`);
  }
  return out;
}

// The import text of a list: a "Commander" block first when there is one, the "Deck" block, and a
// "Sideboard" block after a blank line when the sideboard holds cards. Lines joined with line feeds.
export function buildImportText(list: ImportList): string {
  const lines: string[] = [];
  const commander = typeof list.commander === "string" ? oneLine(list.commander).trim() : "";
  if (commander !== "") lines.push("Commander", `1 ${importCardName(commander)}`, "");
  lines.push("Deck", ...cardLines(list.mainboard));
  const side = cardLines(list.sideboard);
  if (side.length > 0) lines.push("", "Sideboard", ...side);
  return lines.join("\n");
}
