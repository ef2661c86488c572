// Seen opponent cards as inference reads them: the facts of each card (remembered per card object),
// and the colour evidence of a set of them.
import { costGroups } from "../cards/manaCost";
import { colourBit } from "../shared/colours";
import { colourMask } from "./colours";
import { cardNameKey } from "./nameKey";

// A card as the resolver answers it; pages pass the card metadata cache's `peekSeenCard`.
export interface SeenCard {
  name: string;
  manaCost?: string | null;
  typeLine?: string | null;
  isLand?: boolean | null;
  colorIdentity?: readonly string[] | null;
}

export type CardResolver = (id: number) => SeenCard | string | null | undefined;

export interface CardView {
  name: string;
  key: string;
  // Land by the card's own facts: `isLand` when it is a boolean, else the type line; undefined when
  // neither says (no flag, no type line).
  landByFacts: boolean | undefined;
  // Land by `isLand` or the type line, false when neither says.
  land: boolean;
  basic: boolean;
  identity: number;
  hard: number;
  hybrid: number;
  hasCostOrIdentity: boolean;
  // Mana value from the cost's braces; undefined when the cost has none.
  manaValue: number | undefined;
  creature: boolean;
  instantOrSorcery: boolean;
  planeswalker: boolean;
}

const BASIC_NAME = /^(snow-covered )?(plains|island|swamp|mountain|forest|wastes)$/i;

function costFacts(cost: string): { hard: number; hybrid: number; manaValue: number | undefined } {
  let hard = 0;
  let hybrid = 0;
  let value = 0;
  let braces = false;
  for (const group of costGroups(cost)) {
    braces = true;
    const symbol = group.trim().toUpperCase();
    if (/^[0-9]+$/.test(symbol)) value += Number(symbol);
    else if (symbol !== "X") value += 1;
    if (symbol.length === 1 && colourBit(symbol)) hard |= colourBit(symbol);
    else if (symbol.includes("/")) for (const part of symbol.split("/")) hybrid |= colourBit(part);
  }
  return { hard, hybrid, manaValue: braces ? value : undefined };
}

function viewOf(card: SeenCard): CardView | null {
  const name = typeof card.name === "string" ? card.name.trim() : "";
  const key = cardNameKey(name);
  if (key === "") return null;
  const typeLine = typeof card.typeLine === "string" ? card.typeLine : "";
  const byType = typeLine.trim() !== "" ? /\bLand\b/i.test(typeLine) : undefined;
  const landByFacts = typeof card.isLand === "boolean" ? card.isLand : byType;
  const cost = typeof card.manaCost === "string" ? card.manaCost : "";
  const { hard, hybrid, manaValue } = costFacts(cost);
  const identity = colourMask(Array.isArray(card.colorIdentity) ? card.colorIdentity : []);
  return {
    name,
    key,
    landByFacts,
    land: landByFacts === true,
    basic: typeLine.trim() !== "" ? /\bBasic\b/i.test(typeLine) : BASIC_NAME.test(name),
    identity,
    hard,
    hybrid,
    hasCostOrIdentity: cost.trim() !== "" || identity !== 0,
    manaValue,
    creature: /\bCreature\b/i.test(typeLine),
    instantOrSorcery: /\b(Instant|Sorcery)\b/i.test(typeLine),
    planeswalker: /Planeswalker/i.test(typeLine),
  };
}

const objectViews = new WeakMap<object, CardView | null>();
const nameViews = new Map<string, CardView | null>();
const NAME_VIEWS_MAX = 50_000;

// The view of what the resolver answered, remembered per card object (and per bare name).
export function cardView(answer: SeenCard | string | null | undefined): CardView | null {
  if (typeof answer === "string") {
    let view = nameViews.get(answer);
    if (view === undefined) {
      view = viewOf({ name: answer });
      if (nameViews.size >= NAME_VIEWS_MAX) nameViews.clear();
      nameViews.set(answer, view);
    }
    return view;
  }
  if (!answer || typeof answer !== "object") return null;
  let view = objectViews.get(answer);
  if (view === undefined) {
    view = viewOf(answer);
    objectViews.set(answer, view);
  }
  return view;
}

// The seen cards of a match: one view per distinct name key (the first seen), in the order seen.
export function seenViews(seen: readonly unknown[], resolve: CardResolver): CardView[] {
  const views: CardView[] = [];
  const keys = new Set<string>();
  for (const id of seen) {
    if (typeof id !== "number") continue;
    let answer: ReturnType<CardResolver>;
    try {
      answer = resolve(id);
    } catch {
      continue;
    }
    const view = cardView(answer);
    if (!view || keys.has(view.key)) continue;
    keys.add(view.key);
    views.push(view);
  }
  return views;
}

export interface ColourEvidence {
  required: number;
  // Required colours in the order they were found (W-U-B-R-G letters as bits).
  requiredOrder: number[];
  soft: number;
  softOrder: number[];
  // Every identity colour and coloured symbol of the seen cards and the basic land types seen.
  evidenced: number;
  // How much the seen cards say about colours, 0 to 1.
  mass: number;
}

const BASIC_TYPES: Record<string, number> = { plains: 1, island: 2, swamp: 4, mountain: 8, forest: 16 };

// The colour bit of a basic land type as the tracker records it ("SubType_Island", any case), or 0.
export function basicTypeBit(type: unknown): number {
  if (typeof type !== "string") return 0;
  return BASIC_TYPES[type.trim().replace(/^subtype_/i, "").toLowerCase()] ?? 0;
}

// The colour evidence of the seen cards and the basic land types seen.
export function colourEvidence(views: readonly CardView[], basicLandTypes: readonly unknown[] | undefined): ColourEvidence {
  let required = 0;
  let soft = 0;
  let evidenced = 0;
  const requiredOrder: number[] = [];
  const softOrder: number[] = [];
  const require = (mask: number) => {
    for (let b = 1; b <= 16; b <<= 1) {
      if (mask & b && !(required & b)) {
        requiredOrder.push(b);
        required |= b;
      }
    }
  };
  const soften = (mask: number) => {
    for (let b = 1; b <= 16; b <<= 1) {
      if (mask & b && !(soft & b)) {
        softOrder.push(b);
        soft |= b;
      }
    }
  };
  for (const type of Array.isArray(basicLandTypes) ? basicLandTypes : []) {
    const bit = basicTypeBit(type);
    require(bit);
    evidenced |= bit;
  }
  let lands = 0;
  let others = 0;
  for (const view of views) {
    evidenced |= view.identity | view.hard | view.hybrid;
    if (view.land) {
      if (!view.basic && view.identity !== 0 && (view.identity & (view.identity - 1)) === 0) require(view.identity);
      else soften(view.identity);
    } else {
      require(view.hard);
      soften(view.hybrid);
      if ((view.hard | view.hybrid) === 0) soften(view.identity);
    }
    if (view.hasCostOrIdentity) {
      if (view.land) lands++;
      else others++;
    }
  }
  soft &= ~required;
  return {
    required,
    requiredOrder,
    soft,
    softOrder: softOrder.filter((b) => (soft & b) !== 0),
    evidenced,
    mass: Math.min(1, 0.22 * lands + 0.14 * others),
  };
}
