// What the Deck page computes from one deck: its exposure to the next Standard rotation, the mana
// curve and average, the card groups of the mainboard, the change of its list since the previous meta
// day, and the galaxy query of its cards. Pure functions.
import type { DeckCard, DeckEntry, MetaBundle } from "../../meta/bundleTypes";
import { addDays, dayNumber } from "../../meta/calendar";
import type { Rotation } from "../../meta/setsReader";
import { TYPE_GROUPS } from "../../cards/typeGroups";
import { isLandCard } from "../decks/deckArt";
import { dateFormat } from "../../shared/dateFormat";

const BASIC_LANDS = new Set(["plains", "island", "swamp", "mountain", "forest", "wastes"]);

function isBasicLand(key: string): boolean {
  return BASIC_LANDS.has(key) || (key.startsWith("snow-covered ") && BASIC_LANDS.has(key.slice(13)));
}

export interface RotationHit {
  name: string;
  count: number;
  board: "main" | "side";
}

export interface RotationExposure {
  hits: RotationHit[];
  mainCopies: number;
  sideCopies: number;
  distinct: number;
  nextDate: string | null;
  roughLabel: string;
}

// Whether a card leaves Standard at the rotation: not a basic land, and its name (or its front face)
// among the rotation's names.
export function rotatesOut(name: string, names: ReadonlySet<string>): boolean {
  const key = name.trim().toLowerCase();
  if (key === "" || isBasicLand(key)) return false;
  if (names.has(key)) return true;
  const front = key.split(" // ")[0].trim();
  return front !== key && names.has(front);
}

// The deck's cards that leave Standard at the next rotation; undefined for a deck of another format
// or a rotation that names no card.
export function rotationExposure(deck: Pick<DeckEntry, "format" | "mainboard" | "sideboard">, rotation: Rotation | undefined): RotationExposure | undefined {
  if (deck.format !== "standard" || !rotation || rotation.cardNames.length === 0) return undefined;
  const names = new Set(rotation.cardNames.map((n) => n.trim().toLowerCase()));
  const hits: RotationHit[] = [];
  for (const [board, cards] of [["main", deck.mainboard], ["side", deck.sideboard]] as const) {
    for (const card of cards) if (rotatesOut(card.name, names)) hits.push({ name: card.name, count: card.count, board });
  }
  hits.sort((a, b) => b.count - a.count || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  const sum = (board: "main" | "side") => hits.filter((h) => h.board === board).reduce((n, h) => n + h.count, 0);
  return {
    hits,
    mainCopies: sum("main"),
    sideCopies: sum("side"),
    distinct: hits.length,
    nextDate: rotation.nextDate,
    roughLabel: rotation.roughLabel,
  };
}

// The rotation's date as a short local date, else its rough label, else "next rotation".
export function rotationDateLabel(exposure: Pick<RotationExposure, "nextDate" | "roughLabel">, locale?: string): string {
  const day = exposure.nextDate ? dayNumber(exposure.nextDate) : undefined;
  if (day !== undefined) {
    return dateFormat(locale, { month: "short", day: "numeric", year: "numeric", timeZone: "UTC" }).format(day * 86_400_000);
  }
  return exposure.roughLabel || "next rotation";
}

// Copies per mana value 0 to 7 (7 for seven and more) of the non-land mainboard cards with a value.
export function manaCurve(mainboard: readonly DeckCard[]): number[] {
  const buckets = [0, 0, 0, 0, 0, 0, 0, 0];
  for (const card of mainboard) {
    if (isLandCard(card) || card.cmc === undefined) continue;
    buckets[Math.min(Math.max(Math.round(card.cmc), 0), 7)] += card.count;
  }
  return buckets;
}

// The average mana value of the non-land mainboard cards with a value; undefined without any.
export function averageManaValue(mainboard: readonly DeckCard[]): number | undefined {
  let sum = 0;
  let copies = 0;
  for (const card of mainboard) {
    if (isLandCard(card) || card.cmc === undefined) continue;
    sum += card.cmc * card.count;
    copies += card.count;
  }
  return copies > 0 ? sum / copies : undefined;
}

export interface CardGroup {
  label: string | null;
  cards: DeckCard[];
  count: number;
}

function byCmcThenName(a: DeckCard, b: DeckCard): number {
  return (a.cmc ?? 99) - (b.cmc ?? 99) || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
}

function group(label: string | null, cards: DeckCard[]): CardGroup {
  return { label, cards: [...cards].sort(byCmcThenName), count: cards.reduce((n, c) => n + c.count, 0) };
}

// The mainboard in groups: one unlabelled group when no card has a type or land flag; "Spells" and
// "Lands" when only land flags exist; otherwise one group per kind in the usual order.
export function groupDeckCards(mainboard: readonly DeckCard[]): CardGroup[] {
  const anyType = mainboard.some((c) => c.type !== undefined);
  const anyLand = mainboard.some((c) => c.land === true);
  if (!anyType && !anyLand) return mainboard.length > 0 ? [group(null, [...mainboard])] : [];
  if (!anyType) {
    return [group("Spells", mainboard.filter((c) => c.land !== true)), group("Lands", mainboard.filter((c) => c.land === true))].filter(
      (g) => g.cards.length > 0,
    );
  }
  const kinds = new Map<string, DeckCard[]>();
  for (const card of mainboard) {
    const kind = card.land === true ? "land" : card.type && TYPE_GROUPS.some(([k]) => k === card.type) ? card.type : "other";
    if (!kinds.has(kind)) kinds.set(kind, []);
    kinds.get(kind)!.push(card);
  }
  return TYPE_GROUPS.filter(([k]) => kinds.has(k)).map(([k, label]) => group(label, kinds.get(k)!));
}

export interface DiffLine {
  name: string;
  from: number;
  to: number;
}

export interface ArchetypeDiff {
  added: DiffLine[];
  removed: DiffLine[];
  changed: DiffLine[];
  identical: boolean;
}

function countsByName(cards: readonly { name: string; count: number }[]): Map<string, number> {
  const out = new Map<string, number>();
  for (const card of cards) {
    if (!(card.count > 0)) continue;
    const name = card.name.trim();
    out.set(name, (out.get(name) ?? 0) + card.count);
  }
  return out;
}

// The change from the previous list to today's: counts per trimmed name summed, names in
// alphabetical order.
export function diffMainboards(previous: readonly { name: string; count: number }[], current: readonly { name: string; count: number }[]): ArchetypeDiff {
  const before = countsByName(previous);
  const now = countsByName(current);
  const names = [...new Set([...before.keys(), ...now.keys()])].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const diff: ArchetypeDiff = { added: [], removed: [], changed: [], identical: true };
  for (const name of names) {
    const from = before.get(name) ?? 0;
    const to = now.get(name) ?? 0;
    if (from === to) continue;
    diff.identical = false;
    if (from === 0) diff.added.push({ name, from, to });
    else if (to === 0) diff.removed.push({ name, from, to });
    else diff.changed.push({ name, from, to });
  }
  return diff;
}

// The meta day before the shown one: the stored diff's previous date, else the bundle's date minus one
// calendar day.
export function previousMetaDay(diffPreviousDate: string | null | undefined, bundleDate: string): string | undefined {
  if (diffPreviousDate) return diffPreviousDate;
  return addDays(bundleDate.slice(0, 10), -1);
}

// The deck of an earlier bundle with the same format, mode and name (trimmed, lower-cased).
export function sameDeckIn(bundle: MetaBundle, deck: Pick<DeckEntry, "format" | "mode" | "name">): DeckEntry | undefined {
  const key = deck.name.trim().toLowerCase();
  return Object.values(bundle.decks).find((d) => d.format === deck.format && d.mode === deck.mode && d.name.trim().toLowerCase() === key);
}

// The galaxy's query for a deck: its distinct non-empty card names, each URL-encoded, joined with ",".
export function galaxyQuery(deck: Pick<DeckEntry, "mainboard" | "sideboard" | "commander">): string {
  const names: string[] = [];
  const seen = new Set<string>();
  const all = [...deck.mainboard.map((c) => c.name), ...deck.sideboard.map((c) => c.name), deck.commander ?? ""];
  for (const raw of all) {
    const name = raw.replace(/[\r\n\u2028\u2029]+/g, " ").trim();
    if (name === "" || seen.has(name)) continue;
    seen.add(name);
    names.push(encodeURIComponent(name));
  }
  return `shell=play&cards=${names.join(",")}`;
}
