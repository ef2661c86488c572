// Which card names are lands when a list carries no land flag: the basic lands and the common dual,
// fetch, shock, pathway and utility land names of the formats the program covers.

const BASIC_PREFIXES = ["plains", "island", "swamp", "mountain", "forest", "snow-covered", "wastes"];

// "…X" matches names ending with X, "X…" names beginning with X, any other pattern anywhere in the name.
const LAND_PATTERNS = [
  "…Verge", "…Pathway", "…Canal", "…Reef", "…Shores", "…Coast", "…Fountain", "…Vents", "…Crypt", "…Tomb",
  "…Town", "…Sewers", "…Archive", "…Falls", "…Theater", "…Backstreet", "…District", "…Maze", "…Portico",
  "…Monastery", "…Village", "Restless…", "Starting Town…", "Brushland", "Razorverge", "Llanowar Wastes",
  "Underground River", "Shivan Reef", "Adarkar", "Battlefield Forge", "Caves of Koilos", "Concealed Courtyard",
  "Blooming Marsh", "Blackcleave", "Inspiring Vantage", "Spirebluff", "Seachrome", "Darkslick", "Hushwood",
  "Wastewood", "Floodfarm", "Gloomlake", "Commercial District", "Hedge Maze", "Lush Portico", "Meticulous",
  "Shadowy", "Undercity", "Thundering", "Raucous", "Boseiju", "Otawara", "Eiganjo", "Takenuma", "Sokenzan",
  "Lair of the Hydra", "Rockface", "Den of the Bugbear", "Command Tower", "Breeding Pool", "Hallowed Fountain",
  "Watery Grave", "Overgrown Tomb", "Temple Garden", "Godless Shrine", "Blood Crypt", "Steam Vents",
  "Sacred Foundry", "Stomping Ground", "Flooded Strand", "Polluted Delta", "Misty Rainforest", "Windswept Heath",
  "Wooded Foothills", "Bloodstained Mire", "Marsh Flats", "Scalding Tarn", "Arid Mesa", "Verdant Catacombs",
  "Fabled Passage", "Mana Confluence", "Multiversal Passage", "Great Hall", "Mistrise", "Stormcarved",
  "Shattered Sanctum", "Cori Mountain",
];

const ENDINGS: string[] = [];
const BEGINNINGS: string[] = [];
const ANYWHERE: string[] = [];
for (const pattern of LAND_PATTERNS) {
  const lower = pattern.toLowerCase();
  if (lower.startsWith("…")) ENDINGS.push(lower.slice(1));
  else if (lower.endsWith("…")) BEGINNINGS.push(lower.slice(0, -1));
  else ANYWHERE.push(lower);
}

// Whether a card name reads as a land: it begins with a basic land's name (or "Snow-Covered"), or it
// matches one of the land name patterns, in any case.
export function isLandName(name: unknown): boolean {
  if (typeof name !== "string") return false;
  const lower = name.trim().toLowerCase();
  if (lower === "") return false;
  if (BASIC_PREFIXES.some((p) => lower.startsWith(p))) return true;
  if (ENDINGS.some((e) => lower.endsWith(e))) return true;
  if (BEGINNINGS.some((b) => lower.startsWith(b))) return true;
  return ANYWHERE.some((a) => lower.includes(a));
}
