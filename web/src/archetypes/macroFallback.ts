// The fallback when no meta deck fits: the opponent's deck named by its colours and its play pattern
// ("Mono-Red Aggro", "Dimir Control") from the cheap creatures, burn, counterspells and the like seen.
import { colourName } from "./colours";
import type { CardView, ColourEvidence } from "./seenCards";

const COUNTERSPELLS = new Set([
  "negate", "dispel", "essence scatter", "make disappear", "spell pierce", "no more lies", "disdainful stroke",
  "dovin's veto", "absorb", "sinister sabotage", "three steps ahead", "counterspell", "mana leak", "quench",
  "stubborn denial", "mystical dispute", "arcane denial", "wash away", "geistlight snare", "spell stutter",
]);
const SWEEPERS = [
  "wrath of god", "day of judgment", "damnation", "sunfall", "depopulate", "temporary lockdown",
  "vanquish the horde", "blasphemous act", "brotherhood's end", "path of peril", "storm's wrath",
  "burn down the house", "the filigree sylex", "hour of revelation", "farewell", "supreme verdict",
];
const CARD_DRAW = [
  "opt", "consider", "impulse", "deduce", "quick study", "divination", "sleight of hand", "memory deluge",
  "stock up", "expressive iteration", "behold the multiverse", "chart a course", "pieces of the puzzle",
  "thirst for discovery", "mazemind tome",
];
const BURN = [
  "shock", "lightning strike", "lightning bolt", "play with fire", "monstrous rage", "skewer the critics",
  "scorching shot", "searing blaze", "fiery temper", "boros charm", "wizard's lightning", "reckless rage",
  "strangle",
];
const RAMP = [
  "rampant growth", "cultivate", "kodama's reach", "llanowar elves", "elvish mystic", "gilded goose",
  "paradise druid", "topiary stomper", "invasion of zendikar", "nissa's pilgrimage", "the world tree",
  "up the beanstalk", "escape to the wilds", "storm the festival", "old-growth troll",
];
const COMBO = [
  "dark ritual", "rite of flame", "seething song", "lotus field", "underworld breach", "song of creation",
  "hullbreaker horror", "omniscience", "tendrils of agony", "grapeshot", "brain freeze", "show and tell",
  "peer into the abyss", "indomitable creativity", "transmogrify", "greasefang, okiba boss", "creative outburst",
];

// The names of each list as whole words anywhere in a name key.
function wholeWords(names: readonly string[]): RegExp {
  const escaped = names.map((n) => n.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
  return new RegExp(`(?:^|[^a-z0-9'])(?:${escaped.join("|")})(?![a-z0-9'])`);
}

const SWEEPER_WORDS = wholeWords(SWEEPERS);
const DRAW_WORDS = wholeWords(CARD_DRAW);
const BURN_WORDS = wholeWords(BURN);
const RAMP_WORDS = wholeWords(RAMP);
const COMBO_WORDS = wholeWords(COMBO);

const COUNTER = 1;
const SWEEPER = 2;
const DRAW = 4;
const BURN_BIT = 8;
const RAMP_BIT = 16;
const COMBO_BIT = 32;

const roles = new Map<string, number>();

// The roles a name key plays in the plan counts, as bits.
export function nameRoles(key: string): number {
  let known = roles.get(key);
  if (known === undefined) {
    known =
      (COUNTERSPELLS.has(key) ? COUNTER : 0) |
      (SWEEPER_WORDS.test(key) ? SWEEPER : 0) |
      (DRAW_WORDS.test(key) ? DRAW : 0) |
      (BURN_WORDS.test(key) ? BURN_BIT : 0) |
      (RAMP_WORDS.test(key) ? RAMP_BIT : 0) |
      (COMBO_WORDS.test(key) ? COMBO_BIT : 0);
    if (roles.size >= 50_000) roles.clear();
    roles.set(key, known);
  }
  return known;
}

export const PLANS = ["Aggro", "Control", "Midrange", "Ramp", "Combo"] as const;
export type Plan = (typeof PLANS)[number];

export interface PlanScores {
  scores: Record<Plan, number>;
  winner: Plan;
  lead: number;
}

// The plan scores of the seen cards that are not lands by their own facts.
export function planScores(views: readonly CardView[]): PlanScores {
  let cheapCreatures = 0;
  let midCreatures = 0;
  let cheapSpells = 0;
  let big = 0;
  let walkers = 0;
  let counters = 0;
  let sweepers = 0;
  let draw = 0;
  let burn = 0;
  let ramp = 0;
  let combo = 0;
  for (const view of views) {
    if (view.land) continue;
    if (view.planeswalker) walkers++;
    const mv = view.manaValue;
    if (mv !== undefined) {
      if (view.creature && mv <= 2) cheapCreatures++;
      if (view.creature && mv >= 3 && mv <= 4) midCreatures++;
      if (view.instantOrSorcery && mv <= 2) cheapSpells++;
      if (mv >= 5) big++;
    }
    const r = nameRoles(view.key);
    if (r & COUNTER) counters++;
    if (r & SWEEPER) sweepers++;
    if (r & DRAW) draw++;
    if (r & BURN_BIT) burn++;
    if (r & RAMP_BIT) ramp++;
    if (r & COMBO_BIT) combo++;
  }
  const scores: Record<Plan, number> = {
    Aggro: 1.2 * cheapCreatures + 0.9 * burn + 0.5 * cheapSpells + 0.3 * midCreatures - 0.6 * big,
    Control: 1.6 * counters + 1.6 * sweepers + 1.0 * draw + 0.8 * walkers + 0.5 * big - 0.6 * cheapCreatures,
    Midrange: 1 + 0.4 * midCreatures,
    Ramp: ramp >= 2 ? 1.8 * ramp + 0.4 * big : -1,
    Combo: combo >= 2 ? 2.2 * combo : -1,
  };
  const ranked = [...PLANS].sort((a, b) => scores[b] - scores[a]);
  return { scores, winner: ranked[0], lead: scores[ranked[0]] - scores[ranked[1]] };
}

export interface FallbackGuess {
  archetype: string;
  confidence: number;
  observedColours: number;
}

const round3 = (x: number) => Math.round(x * 1000) / 1000;

// The colour-and-plan guess, or undefined when too little was seen, the colours have no name or the
// guess is below `minConfidence`.
export function macroGuess(
  views: readonly CardView[],
  evidence: ColourEvidence,
  nonLandCount: number,
  minConfidence: number,
): FallbackGuess | undefined {
  if (nonLandCount < 4) return undefined;
  const { winner, lead } = planScores(views);
  const order = evidence.requiredOrder.length > 0 ? evidence.requiredOrder : evidence.softOrder;
  const mask = order.slice(0, 3).reduce((m, b) => m | b, 0);
  const colours = colourName(mask);
  if (colours === undefined) return undefined;
  const confidence = round3(Math.min(0.5, 0.3 + 0.02 * Math.min(nonLandCount, 8) + (lead >= 1.5 ? 0.04 : 0)));
  if (confidence < minConfidence) return undefined;
  return { archetype: `${colours} ${winner}`, confidence, observedColours: evidence.required };
}
