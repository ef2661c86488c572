// Names the opponent's deck from the cards seen in a match: every candidate meta deck is scored by the
// distinctive cards of it that were seen, weighted by how rare each is among the candidates and
// penalised where the seen colours contradict it; without a clear winner the colour-and-plan fallback
// names it. Inference reads the resolver only (the card cache), never the network.
import { listFacts, type DeckFacts, type ListFacts } from "./candidates";
import { maskLetters } from "../shared/colours";
import { archetypePlan, colourCount, colourName } from "./colours";
import { macroGuess } from "./macroFallback";
import { colourEvidence, seenViews, type CardResolver, type CardView, type ColourEvidence } from "./seenCards";

export interface InferOptions {
  minHits?: number;
  minConfidence?: number;
  minMargin?: number;
  macroFallback?: boolean;
  basicLandTypes?: readonly string[];
}

export interface ArchetypeGuess {
  archetype: string;
  baseArchetype: string;
  colorAdjusted: boolean;
  observedColors: string[];
  deckId: string;
  hits: string[];
  distinctiveHits: number;
  confidence: number;
  poolSize: number;
  macroFallback?: true;
}

export const DEFAULT_MIN_HITS = 2;
export const DEFAULT_MIN_CONFIDENCE = 0.35;
export const DEFAULT_MIN_MARGIN = 0.12;

const round3 = (x: number) => Math.round(x * 1000) / 1000;

interface Scored {
  deck: DeckFacts;
  score: number;
  weighted: number;
  distinctiveHits: number;
}

interface Settings {
  minHits: number;
  minConfidence: number;
  minMargin: number;
  macroFallback: boolean;
}

function settingsOf(options: InferOptions): Settings {
  const num = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
  return {
    minHits: num(options.minHits, DEFAULT_MIN_HITS),
    minConfidence: num(options.minConfidence, DEFAULT_MIN_CONFIDENCE),
    minMargin: num(options.minMargin, DEFAULT_MIN_MARGIN),
    macroFallback: options.macroFallback !== false,
  };
}

function fallback(views: readonly CardView[], evidence: ColourEvidence, nonLand: number, s: Settings): ArchetypeGuess | null {
  if (!s.macroFallback) return null;
  const guess = macroGuess(views, evidence, nonLand, s.minConfidence);
  if (!guess) return null;
  return {
    archetype: guess.archetype,
    baseArchetype: guess.archetype,
    colorAdjusted: false,
    observedColors: maskLetters(guess.observedColours),
    deckId: "",
    hits: [],
    distinctiveHits: 0,
    confidence: guess.confidence,
    poolSize: 0,
    macroFallback: true,
  };
}

function nonLandCount(views: readonly CardView[], lands: ReadonlySet<string>): number {
  let n = 0;
  for (const v of views) {
    const land = v.landByFacts ?? lands.has(v.key);
    if (!land) n++;
  }
  return n;
}

// Scores every candidate that survives the drop rules.
function scoreCandidates(views: readonly CardView[], list: ListFacts, evidence: ColourEvidence, s: Settings): Scored[] {
  const { distinct, weighted, exclusive, landHits, mark } = list.scratch;
  const touched: number[] = [];
  let soft = evidence.soft;
  for (const view of views) {
    const implied = list.implied.get(view.key);
    if (implied !== undefined) soft |= implied;
    const postings = list.postings.get(view.key);
    if (!postings) continue;
    for (const p of postings) {
      if (!mark[p.deck]) {
        mark[p.deck] = 1;
        touched.push(p.deck);
      }
      if (p.distinctive) {
        distinct[p.deck]++;
        weighted[p.deck] += p.weight;
        if (p.exclusive) exclusive[p.deck]++;
      } else landHits[p.deck]++;
    }
  }
  soft &= ~evidence.required;
  // A deck without hits has no distinctive or exclusive hit, so it is dropped unless no hits are needed.
  const considered = s.minHits > 0 ? touched : list.decks.map((_, i) => i);
  const out: Scored[] = [];
  for (const i of considered) {
    const deck = list.decks[i];
    const d = distinct[i];
    const x = exclusive[i];
    const unevidenced = deck.colours & ~evidence.evidenced;
    if ((evidence.mass >= 0.65 && unevidenced !== 0 && x < 3) || (d < s.minHits && x === 0)) continue;
    let penalty = 0;
    if (deck.colours !== 0) {
      penalty += 3.2 * colourCount(evidence.required & ~deck.colours);
      penalty += 0.55 * colourCount(soft & ~deck.colours);
      if (evidence.mass > 0) penalty += 2.4 * evidence.mass * colourCount(unevidenced);
    }
    const score =
      4 * weighted[i] + 1.5 * d + 0.15 * Math.min(landHits[i], 2) + d / Math.max(1, deck.distinctive.size) - penalty;
    out.push({ deck, score, weighted: weighted[i], distinctiveHits: d });
  }
  for (const i of touched) {
    distinct[i] = weighted[i] = exclusive[i] = landHits[i] = 0;
    mark[i] = 0;
  }
  return out;
}

// The best-scoring deck of each archetype name, best first.
function bestPerArchetype(scored: Scored[]): Scored[] {
  scored.sort((a, b) => b.score - a.score || b.weighted - a.weighted || b.distinctiveHits - a.distinctiveHits);
  const seen = new Set<string>();
  const best: Scored[] = [];
  for (const entry of scored) {
    if (seen.has(entry.deck.archetype)) continue;
    seen.add(entry.deck.archetype);
    best.push(entry);
  }
  return best;
}

// The lead of the best over the runner-up as a share of the best score. With a best score not above
// 0 the share means nothing (−1.0 over −1.05 is a near tie), so the lead counts as none.
export function scoreMargin(best: number, runnerUp: number | undefined): number {
  if (runnerUp === undefined) return 1;
  return best > 0 ? (best - runnerUp) / best : 0;
}

function hitsOf(deck: DeckFacts, views: readonly CardView[]): string[] {
  const hits: string[] = [];
  for (const view of views) if (deck.all.has(view.key)) hits.push(deck.spelling.get(view.key) ?? view.key);
  return hits;
}

// The opponent's archetype from the seen card ids, or null (no seen cards, no candidates, or nothing
// confident enough and no fallback).
export function inferArchetype(
  seen: readonly number[] | null | undefined,
  resolve: CardResolver,
  candidates: readonly unknown[] | null | undefined,
  options: InferOptions = {},
): ArchetypeGuess | null {
  if (!Array.isArray(seen) || seen.length === 0 || !Array.isArray(candidates) || candidates.length === 0) return null;
  const list = listFacts(candidates);
  if (list.decks.length === 0) return null;
  const s = settingsOf(options);
  const views = seenViews(seen, resolve);
  if (views.length === 0) return null;
  const evidence = colourEvidence(views, options.basicLandTypes);
  const nonLand = nonLandCount(views, list.landNames);
  const ranked = bestPerArchetype(scoreCandidates(views, list, evidence, s));
  if (ranked.length === 0) return fallback(views, evidence, nonLand, s);
  const [best, runnerUp] = ranked;
  const margin = scoreMargin(best.score, runnerUp?.score);
  if (
    runnerUp &&
    runnerUp.distinctiveHits >= s.minHits &&
    margin < s.minMargin &&
    best.weighted - runnerUp.weighted < 0.8
  ) {
    return fallback(views, evidence, nonLand, s);
  }
  const deck = best.deck;
  let archetype = deck.archetype;
  let colorAdjusted = false;
  const extra = evidence.required & ~deck.colours;
  const plan = archetypePlan(deck.archetype);
  if (extra !== 0 && deck.colours !== 0 && plan !== undefined) {
    const union = colourName(deck.colours | extra);
    if (union !== undefined) {
      archetype = `${union} ${plan}`;
      colorAdjusted = true;
    }
  }
  const d = best.distinctiveHits;
  const pool = deck.distinctive.size;
  let confidence =
    d === 0
      ? 0
      : round3(
          Math.min(
            1,
            (0.25 * d) / Math.max(1, pool) +
              0.2 * Math.min(1, nonLand / 6) +
              0.2 * Math.min(1, d / 4) +
              0.2 * Math.min(1, best.weighted / 3.5) +
              0.15 * Math.min(1, Math.max(0, margin)),
          ),
        );
  if (colorAdjusted) confidence = round3(Math.min(0.8 * confidence, 0.8));
  if (confidence < s.minConfidence) return fallback(views, evidence, nonLand, s);
  return {
    archetype,
    baseArchetype: deck.archetype,
    colorAdjusted,
    observedColors: maskLetters(evidence.required),
    deckId: deck.id,
    hits: hitsOf(deck, views),
    distinctiveHits: d,
    confidence,
    poolSize: pool,
  };
}

// The formats whose meta lists the pages hold.
export const META_FORMATS: readonly string[] = ["standard", "pioneer"];

const formatLists = new WeakMap<readonly unknown[], Map<string, readonly unknown[]>>();

// The candidates a match of `format` is named from: the decks of that format for Standard and Pioneer;
// none (null) for anything else (another known format, or no format at all), whose matches get only
// the colour-and-plan fallback. The filtered list is the same object for the same list and format, so
// its facts are computed once.
export function candidatesForFormat(
  candidates: readonly unknown[] | null | undefined,
  format: string | null | undefined,
): readonly unknown[] | null {
  const id = typeof format === "string" ? format.trim().toLowerCase() : "";
  if (!META_FORMATS.includes(id)) return null;
  if (!Array.isArray(candidates)) return [];
  let byFormat = formatLists.get(candidates);
  if (!byFormat) formatLists.set(candidates, (byFormat = new Map()));
  let list = byFormat.get(id);
  if (!list) {
    list = candidates.filter((deck) => {
      const f = deck && typeof deck === "object" ? (deck as { format?: unknown }).format : undefined;
      return typeof f === "string" && f.trim().toLowerCase() === id;
    });
    byFormat.set(id, list);
  }
  return list;
}

// The colour-and-plan guess alone (no meta lists), for matches of formats the meta does not cover.
export function inferFallbackOnly(
  seen: readonly number[] | null | undefined,
  resolve: CardResolver,
  options: InferOptions = {},
): ArchetypeGuess | null {
  if (!Array.isArray(seen) || seen.length === 0) return null;
  const s = settingsOf(options);
  const views = seenViews(seen, resolve);
  if (views.length === 0) return null;
  const evidence = colourEvidence(views, options.basicLandTypes);
  return fallback(views, evidence, nonLandCount(views, new Set()), s);
}

// The opponent's archetype for a match of `format` (see `candidatesForFormat`): Standard and Pioneer
// matches against their own format's lists, any other match by the fallback alone. Pages pass the
// match's format as the event-format rule gives it (unknown events taking the page's format).
export function inferArchetypeForFormat(
  seen: readonly number[] | null | undefined,
  resolve: CardResolver,
  candidates: readonly unknown[] | null | undefined,
  format: string | null | undefined,
  options: InferOptions = {},
): ArchetypeGuess | null {
  const list = candidatesForFormat(candidates, format);
  return list === null ? inferFallbackOnly(seen, resolve, options) : inferArchetype(seen, resolve, list, options);
}
