export interface Skin {
  id: string;
  name: string;
  label: string;
  description: string;
  swatches: readonly [string, string, string];
}

// The colour themes, in the order the themes picker lists them.
export const SKINS = [
  { id: "classic", name: "Classic", label: "Marrowlight default", description: "Ink & gold — the original look", swatches: ["#0a0b10", "#e4c06a", "#4a7fd4"] },
  { id: "chandra", name: "Chandra", label: "Chandra Nalaar", description: "Reds, embers, molten gold", swatches: ["#1a0806", "#ff6b2c", "#ffc14a"] },
  { id: "teferi", name: "Teferi", label: "Teferi, Time Raveler", description: "Cool blues & ivory whites", swatches: ["#071018", "#7ec8ff", "#e8f2ff"] },
  { id: "liliana", name: "Liliana", label: "Liliana Vess", description: "Deep violets & deathly pinks", swatches: ["#0c0614", "#a855f7", "#f0abfc"] },
  { id: "ajani", name: "Ajani", label: "Ajani Goldmane", description: "Warm white-gold & tawny amber", swatches: ["#12100a", "#f5d76e", "#c4a35a"] },
  { id: "elspeth", name: "Elspeth", label: "Elspeth Tirel", description: "Steel white & noble gold", swatches: ["#0c0e14", "#f0e6c8", "#d4af37"] },
  { id: "ugin", name: "Ugin", label: "Ugin, the Spirit Dragon", description: "Slate, ash & pale spirit-fire", swatches: ["#0c0e12", "#94a3b8", "#e2e8f0"] },
  { id: "garruk", name: "Garruk", label: "Garruk Wildspeaker", description: "Deep forest greens & moss", swatches: ["#061208", "#3d8b4f", "#a3e635"] },
  { id: "jace", name: "Jace", label: "Jace, the Mind Sculptor", description: "Indigo mind-magic & psychic cyan", swatches: ["#080c1c", "#4f8cff", "#67e8f9"] },
  { id: "kaito", name: "Kaito", label: "Kaito Shizuki", description: "Neon night, cyan steel & magenta signs", swatches: ["#080a12", "#22d3ee", "#e879f9"] },
  { id: "tezzeret", name: "Tezzeret", label: "Tezzeret the Seeker", description: "Etherium brass & cold alloy", swatches: ["#0b0d12", "#d4a574", "#7a9eae"] },
] as const satisfies readonly Skin[];

export type SkinId = (typeof SKINS)[number]["id"];

// True for the id of one of the skins.
export function isSkinId(text: unknown): text is SkinId {
  return typeof text === "string" && SKINS.some((s) => s.id === text);
}
