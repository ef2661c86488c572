// The interface's colours, names and numbers.
import type { Layout } from "../app/store";
import { DAY_MS, DAY_ZERO_MS, type ColorLetter } from "../data/columns.mjs";

export const PIP_COLOURS: Readonly<Record<ColorLetter, string>> = { W: "#f3e2a0", U: "#4aa8ff", B: "#9a6ae8", R: "#ff5a3c", G: "#3dce74" };
export const GLOW_COLOURS: Readonly<Record<ColorLetter, string>> = { W: "#f8f6d8", U: "#c1d7e9", B: "#bab1ab", R: "#e49977", G: "#9bd3ae" };
export const COLOURLESS_GLOW: readonly [string, string] = ["#5ee7ff", "#a56bff"];
export const COLOUR_NAMES: Readonly<Record<ColorLetter, string>> = { W: "White", U: "Blue", B: "Black", R: "Red", G: "Green" };

const RARITY_COLOURS: Readonly<Record<string, string>> = {
  common: "#7d828f",
  uncommon: "#b0b0b0",
  rare: "#d4af37",
  mythic: "#e35b1c",
  special: "#a56bff",
  bonus: "#5ee7ff",
};
export const rarityColour = (rarity: string): string => RARITY_COLOURS[rarity] ?? "#a56bff";

export const LAYOUT_TEXT: Readonly<Record<Layout, { label: string; description: string }>> = {
  galaxy: { label: "Galaxy", description: "Spiral arms by colour, radius by release date" },
  timeline: { label: "Timeline", description: "One ring per year; angle is release order within it, height is mana value" },
  sets: { label: "Sets", description: "Every set its own globular cluster on a grid" },
  colorwheel: { label: "Colour Wheel", description: "Five-lobed colour identity wheel" },
  sphere: { label: "Sphere", description: "Rarity shells" },
  price: { label: "Price", description: "Value landscape" },
};

const NUMBER = new Intl.NumberFormat("en-US");
export const formatCount = (n: number): string => NUMBER.format(n);

export const capitalise = (word: string): string => (word ? word[0]!.toUpperCase() + word.slice(1) : word);

/** Screens this narrow get the short texts. */
export const NARROW_PX = 900;
export const isNarrow = (win: Window): boolean => win.innerWidth <= NARROW_PX;

/** The UTC year of a release day. */
export const releaseYear = (day: number): number => new Date(DAY_ZERO_MS + day * DAY_MS).getUTCFullYear();
