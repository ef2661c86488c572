// The five colours by their letters, in the game's W-U-B-R-G order, and sets of them as bit masks.

export const COLOUR_LETTERS = ["W", "U", "B", "R", "G"] as const;
export type ColourLetter = (typeof COLOUR_LETTERS)[number];

const BIT: Record<string, number> = { W: 1, U: 2, B: 4, R: 8, G: 16 };

// The bit of one colour letter (upper case), 0 for anything else ("C" included).
export function colourBit(letter: string): number {
  return BIT[letter] ?? 0;
}

// The letters of a mask in W-U-B-R-G order.
export function maskLetters(mask: number): ColourLetter[] {
  return COLOUR_LETTERS.filter((l) => (mask & BIT[l]) !== 0);
}
