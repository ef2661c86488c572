// Signature cards of a deck: its most-copied named cards, lands after everything else.
import { copiesById } from "../../decklists/trackedLists";
import type { CardFact } from "../../tracker/cardFacts";

const LAND_PREFIXES = ["Plains", "Island", "Swamp", "Mountain", "Forest", "Snow-Covered", "Wastes"];
const LAND_SUFFIXES = "Verge Pathway Canal Reef Shores Coast Fountain Vents Crypt Tomb Town Sewers Archive Falls Theater Backstreet District Maze Portico Monastery Village".split(" ");
const LAND_STARTS = ["Restless", "Starting Town"];
const LAND_WORDS = [
  "Brushland", "Razorverge", "Llanowar Wastes", "Underground River", "Shivan Reef", "Adarkar", "Battlefield Forge",
  "Caves of Koilos", "Concealed Courtyard", "Blooming Marsh", "Blackcleave", "Inspiring Vantage", "Spirebluff",
  "Seachrome", "Darkslick", "Hushwood", "Wastewood", "Floodfarm", "Gloomlake", "Commercial District", "Hedge Maze",
  "Lush Portico", "Meticulous", "Shadowy", "Undercity", "Thundering", "Raucous", "Boseiju", "Otawara", "Eiganjo",
  "Takenuma", "Sokenzan", "Lair of the Hydra", "Rockface", "Den of the Bugbear", "Command Tower", "Breeding Pool",
  "Hallowed Fountain", "Watery Grave", "Overgrown Tomb", "Temple Garden", "Godless Shrine", "Blood Crypt",
  "Steam Vents", "Sacred Foundry", "Stomping Ground", "Flooded Strand", "Polluted Delta", "Misty Rainforest",
  "Windswept Heath", "Wooded Foothills", "Bloodstained Mire", "Marsh Flats", "Scalding Tarn", "Arid Mesa",
  "Verdant Catacombs", "Fabled Passage", "Mana Confluence", "Multiversal Passage", "Great Hall", "Mistrise",
  "Stormcarved", "Shattered Sanctum", "Cori Mountain",
].map((w) => w.toLowerCase());

// Whether a card name reads as a land's.
export function isLandName(name: string): boolean {
  const lower = name.trim().toLowerCase();
  if (LAND_PREFIXES.some((p) => lower.startsWith(p.toLowerCase()))) return true;
  if (LAND_SUFFIXES.some((s) => lower.endsWith(s.toLowerCase()))) return true;
  if (LAND_STARTS.some((s) => lower.startsWith(s.toLowerCase()))) return true;
  return LAND_WORDS.some((w) => lower.includes(w));
}

// The ids of a list by copies (most first, then id), at most `limit` of them.
export function mostCopied(ids: readonly number[], limit: number): number[] {
  return [...copiesById(ids).entries()]
    .sort((a, b) => b[1] - a[1] || a[0] - b[0])
    .slice(0, limit)
    .map(([id]) => id);
}

// Up to `n` signature cards: most-copied ids with a resolved name, land names after the others.
export function signatureCards(ids: readonly number[], cards: ReadonlyMap<number, CardFact>, n = 4): CardFact[] {
  const named = mostCopied(ids, Number.MAX_SAFE_INTEGER)
    .map((id) => cards.get(id))
    .filter((c): c is CardFact => c !== undefined && typeof c.name === "string" && c.name !== "");
  const spells = named.filter((c) => !isLandName(c.name));
  const lands = named.filter((c) => isLandName(c.name));
  return [...spells, ...lands].slice(0, n);
}
