// Colour masks of card and deck lists and the names of colour combinations that archetypes use.
import { colourBit, maskLetters } from "../shared/colours";

// The mask of a list of letters; entries that are not colour letters are ignored.
export function colourMask(letters: readonly unknown[] | null | undefined): number {
  let mask = 0;
  if (!Array.isArray(letters)) return mask;
  for (const l of letters) if (typeof l === "string") mask |= colourBit(l.trim().toUpperCase());
  return mask;
}

export function colourCount(mask: number): number {
  let n = 0;
  for (let m = mask; m; m &= m - 1) n++;
  return n;
}

const NAMES: Record<string, string> = {
  W: "Mono-White",
  U: "Mono-Blue",
  B: "Mono-Black",
  R: "Mono-Red",
  G: "Mono-Green",
  WU: "Azorius",
  UB: "Dimir",
  BR: "Rakdos",
  RG: "Gruul",
  WG: "Selesnya",
  WB: "Orzhov",
  UR: "Izzet",
  BG: "Golgari",
  WR: "Boros",
  UG: "Simic",
  WUG: "Bant",
  WUB: "Esper",
  UBR: "Grixis",
  BRG: "Jund",
  WRG: "Naya",
  WBG: "Abzan",
  WUR: "Jeskai",
  UBG: "Sultai",
  WBR: "Mardu",
  URG: "Temur",
};

// The name of a colour combination ("Azorius" for W and U, "4c" for any four, "5c" for all five), or
// undefined for no colour.
export function colourName(mask: number): string | undefined {
  const count = colourCount(mask);
  if (count === 0) return undefined;
  if (count === 4) return "4c";
  if (count === 5) return "5c";
  return NAMES[maskLetters(mask).join("")];
}

const COLOUR_WORDS = new Set([...Object.values(NAMES), "4c", "5c", "Four-Color", "Five-Color"].map((w) => w.toLowerCase()));

// The plan of an archetype name: what follows its first word when that word is a colour word and at
// least one word follows ("Control" in "Azorius Control"); undefined otherwise.
export function archetypePlan(name: string): string | undefined {
  const words = name.trim().split(/\s+/);
  if (words.length < 2 || !COLOUR_WORDS.has(words[0].toLowerCase())) return undefined;
  return words.slice(1).join(" ");
}
