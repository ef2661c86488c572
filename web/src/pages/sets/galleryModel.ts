// A set gallery's filters, sorts and counts, and the stepping of its drawers. All pure: the gallery
// view keeps a filter state and asks these for what to show.
import { addDays, leadingDate } from "../../meta/calendar";
import type { CardRecord, FreshSpoiler, SetEntry } from "../../meta/setsReader";
import { COLOUR_LETTERS, type ColourLetter } from "../../shared/colours";
import { isLegalIn } from "../../sets/setsModel";
import { isComing } from "./radarModel";

export type RarityFilter = "all" | "mythic" | "rare" | "uncommon" | "common" | "special";
export type CardKind = "creature" | "planeswalker" | "instant" | "sorcery" | "enchantment" | "artifact" | "land" | "token" | "other";
export type TypeFilter = "all" | Exclude<CardKind, "other">;
export type SortKey = "newest" | "collector" | "name" | "cmc" | "rarity";
export type DateFilter = "all" | "today" | "yesterday" | "last3" | "week" | `on:${string}`;

export interface ColourFilter {
  letters: ColourLetter[];
  colorless: boolean;
  multicolor: boolean;
}

export interface GalleryFilter {
  rarity: RarityFilter;
  colours: ColourFilter;
  type: TypeFilter;
  sort: SortKey;
  query: string;
  date: DateFilter;
  newOnly: boolean;
}

export const NO_COLOURS: ColourFilter = { letters: [], colorless: false, multicolor: false };

// A gallery's starting filter: nothing left out, newest first for a set still spoiling or announced.
export function startingFilter(set: Pick<SetEntry, "status">, newOnly: boolean): GalleryFilter {
  return { rarity: "all", colours: NO_COLOURS, type: "all", sort: isComing(set) ? "newest" : "collector", query: "", date: "all", newOnly };
}

const KINDS: readonly Exclude<CardKind, "token" | "other">[] = ["creature", "planeswalker", "instant", "sorcery", "enchantment", "artifact", "land"];

export function isTokenCard(card: Pick<CardRecord, "isToken" | "typeLine">): boolean {
  return card.isToken === true || /\btoken\b/i.test(card.typeLine);
}

// The type chip a card belongs to: tokens apart, then the first of the kinds its type line names.
export function cardKind(card: Pick<CardRecord, "isToken" | "typeLine">): CardKind {
  if (isTokenCard(card)) return "token";
  const line = card.typeLine.toLowerCase();
  return KINDS.find((kind) => line.includes(kind)) ?? "other";
}

const RARITIES = ["mythic", "rare", "uncommon", "common"] as const;
export type Rarity = (typeof RARITIES)[number] | "special";

export function rarityOf(card: Pick<CardRecord, "rarity">): Rarity {
  const r = card.rarity.toLowerCase();
  return (RARITIES as readonly string[]).includes(r) ? (r as Rarity) : "special";
}

export const rarityClass = (card: Pick<CardRecord, "rarity">): string => `rarity-${rarityOf(card)}`;

// A card's colours: its own, else its colour identity.
export function cardColours(card: Pick<CardRecord, "colors" | "colorIdentity">): ColourLetter[] {
  const own = card.colors.filter((c) => (COLOUR_LETTERS as readonly string[]).includes(c));
  return own.length > 0 ? own : (card.colorIdentity ?? []);
}

export type ColourChoice = ColourLetter | "C" | "multi" | "any";

// The colour filter after a chip: a letter toggles and clears the two flags; colourless and
// multicolour each stand alone, or clear everything when already on; "any" clears.
export function chooseColour(filter: ColourFilter, choice: ColourChoice): ColourFilter {
  if (choice === "any") return NO_COLOURS;
  if (choice === "C") return filter.colorless ? NO_COLOURS : { letters: [], colorless: true, multicolor: false };
  if (choice === "multi") return filter.multicolor ? NO_COLOURS : { letters: [], colorless: false, multicolor: true };
  const on = filter.letters.includes(choice);
  const letters = COLOUR_LETTERS.filter((c) => (c === choice ? !on : filter.letters.includes(c)));
  return { letters, colorless: false, multicolor: false };
}

export function passesColour(card: Pick<CardRecord, "colors" | "colorIdentity">, filter: ColourFilter): boolean {
  const colours = cardColours(card);
  if (filter.colorless) return colours.length === 0;
  if (filter.multicolor) return colours.length >= 2;
  if (filter.letters.length === 0) return true;
  return colours.length === filter.letters.length && filter.letters.every((c) => colours.includes(c));
}

// Whether a spoil date passes the date filter, with `today` the current UTC date. A card without a
// date passes only "all".
export function passesDate(spoiledAt: string | undefined, date: DateFilter, today: string): boolean {
  if (date === "all") return true;
  const day = leadingDate(spoiledAt);
  if (day === undefined) return false;
  switch (date) {
    case "today":
      return day === today;
    case "yesterday":
      return day === addDays(today, -1);
    case "last3":
      return day >= addDays(today, -2)! && day <= today;
    case "week":
      return day >= addDays(today, -6)! && day <= today;
    default:
      return day === date.slice(3);
  }
}

export interface GalleryCounts {
  all: number;
  mythic: number;
  rare: number;
  uncommon: number;
  common: number;
  special: number;
  token: number;
}

// Counts over the gallery's cards and tokens: tokens apart, every other card in "all" and its rarity.
export function galleryCounts(cards: readonly CardRecord[]): GalleryCounts {
  const counts: GalleryCounts = { all: 0, mythic: 0, rare: 0, uncommon: 0, common: 0, special: 0, token: 0 };
  for (const card of cards) {
    if (isTokenCard(card)) {
      counts.token++;
    } else {
      counts.all++;
      counts[rarityOf(card)]++;
    }
  }
  return counts;
}

const collator = new Intl.Collator(undefined, { sensitivity: "base", numeric: true });
const byName = (a: CardRecord, b: CardRecord) => collator.compare(a.name, b.name);
const RARITY_ORDER: Record<Rarity, number> = { mythic: 0, rare: 1, uncommon: 2, common: 3, special: 4 };
const MISSING_CMC = 99;

export function sortCards(cards: readonly CardRecord[], sort: SortKey): CardRecord[] {
  const list = [...cards];
  switch (sort) {
    case "name":
      return list.sort(byName);
    case "cmc":
      return list.sort((a, b) => (a.cmc ?? MISSING_CMC) - (b.cmc ?? MISSING_CMC) || byName(a, b));
    case "rarity":
      return list.sort((a, b) => RARITY_ORDER[rarityOf(a)] - RARITY_ORDER[rarityOf(b)] || byName(a, b));
    case "newest": {
      const day = new Map(list.map((c) => [c, leadingDate(c.spoiledAt) ?? ""]));
      return list.sort((a, b) => {
        const da = day.get(a)!;
        const db = day.get(b)!;
        return da === db ? byName(a, b) : da === "" ? 1 : db === "" ? -1 : da < db ? 1 : -1;
      });
    }
    default:
      return list;
  }
}

const inText = (query: string, ...texts: string[]) => texts.some((t) => t.toLowerCase().includes(query));

// The cards the filter leaves, in its order.
export function filterCards(cards: readonly CardRecord[], filter: GalleryFilter, newIds: ReadonlySet<string>, today: string): CardRecord[] {
  const query = filter.query.trim().toLowerCase();
  const kept = cards.filter((card) => {
    if (filter.newOnly && !(card.scryfallId && newIds.has(card.scryfallId))) return false;
    if (!passesDate(card.spoiledAt, filter.date, today)) return false;
    if (filter.rarity !== "all" && rarityOf(card) !== filter.rarity) return false;
    if (!passesColour(card, filter.colours)) return false;
    const kind = cardKind(card);
    if (filter.type === "all" ? kind === "token" : kind !== filter.type) return false;
    return query === "" || inText(query, card.name, card.typeLine, card.oracleText);
  });
  return sortCards(kept, filter.sort);
}

// The fresh spoilers the date filter and the query leave, newest first under the "newest" sort.
export function freshList(spoilers: readonly FreshSpoiler[], filter: GalleryFilter, today: string): FreshSpoiler[] {
  const query = filter.query.trim().toLowerCase();
  const kept = spoilers.filter((s) => passesDate(s.spoiledAt, filter.date, today) && (query === "" || inText(query, s.name, s.slug)));
  if (filter.sort !== "newest") return kept;
  return kept
    .map((s, i) => ({ s, i, day: leadingDate(s.spoiledAt) ?? "" }))
    .sort((a, b) => (a.day === b.day ? a.i - b.i : a.day === "" ? 1 : b.day === "" ? -1 : a.day < b.day ? 1 : -1))
    .map((e) => e.s);
}

// Every distinct spoil date of the cards and the fresh spoilers, newest first.
export function spoilDates(cards: readonly { spoiledAt?: string }[], fresh: readonly { spoiledAt?: string }[]): string[] {
  const days = new Set<string>();
  for (const item of [...cards, ...fresh]) {
    const day = leadingDate(item.spoiledAt);
    if (day) days.add(day);
  }
  return [...days].sort().reverse();
}

// The grid's legality line: "Std", "Pio", both, else "at release" for a coming set and "—".
export function legalityLine(card: Pick<CardRecord, "legalities">, coming: boolean): string {
  const legal = [isLegalIn(card, "standard") ? "Std" : "", isLegalIn(card, "pioneer") ? "Pio" : ""].filter(Boolean);
  if (legal.length > 0) return legal.join(" · ");
  return coming ? "at release" : "—";
}

// The drawer's legality state of one format.
export function legalityState(card: Pick<CardRecord, "legalities">, format: "standard" | "pioneer", coming: boolean): string {
  if (isLegalIn(card, format)) return "legal";
  return coming ? "at release" : "—";
}

// The position a drawer steps to: `delta` places on, wrapping around; from a card no longer in the
// list, the first.
export function stepIndex<T>(list: readonly T[], current: T, delta: number): number {
  if (list.length === 0) return -1;
  const at = list.indexOf(current);
  if (at < 0) return 0;
  return (((at + delta) % list.length) + list.length) % list.length;
}
