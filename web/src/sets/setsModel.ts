// What the pages read from the sets bundle: a set's gallery cards, a card's legality, the days until
// sets reach the game, and the pulses the Decks page shows. All pure; the clock is passed in.
import type { CardRecord, SetEntry, SetsBundle } from "../meta/setsReader";
import { daysUntil } from "./setDates";

export type FormatId = "standard" | "pioneer";

// A set's gallery: its `cards` when there are any, else its `previews` (or nothing).
export function galleryCards(set: Pick<SetEntry, "cards" | "previews">): CardRecord[] {
  if (set.cards && set.cards.length > 0) return set.cards;
  return set.previews ?? [];
}

// The gallery followed by the set's tokens.
export function galleryCardsWithTokens(set: Pick<SetEntry, "cards" | "previews" | "tokens">): CardRecord[] {
  return [...galleryCards(set), ...(set.tokens ?? [])];
}

// Legal in a format: "legal" or "restricted" there.
export function isLegalIn(card: Pick<CardRecord, "legalities">, format: FormatId): boolean {
  const state = card.legalities?.[format];
  return state === "legal" || state === "restricted";
}

// The ids of a set's gallery cards that can be told apart (cards without a card id are never new).
export function galleryIds(set: Pick<SetEntry, "cards" | "previews">): string[] {
  const ids: string[] = [];
  for (const card of galleryCards(set)) if (card.scryfallId) ids.push(card.scryfallId);
  return ids;
}

// The smallest number of days, 0 or more, until a set of the bundle reaches the game; undefined when
// none has such a date ahead.
export function nextArenaDropDays(bundle: SetsBundle | null | undefined, nowMs: number): number | undefined {
  let best: number | undefined;
  for (const set of bundle?.sets ?? []) {
    const days = daysUntil(set.dates.arena, nowMs);
    if (days !== undefined && days >= 0 && (best === undefined || days < best)) best = days;
  }
  return best;
}

// The sets that reach the game tomorrow.
export function setsReleasingTomorrow(bundle: SetsBundle | null | undefined, nowMs: number): SetEntry[] {
  return (bundle?.sets ?? []).filter((set) => daysUntil(set.dates.arena, nowMs) === 1);
}

// Whether the release on the game is confirmed ("official" or "override"). A date that is not may still
// not be an estimate: it can come from the card service ("scryfall") or from nowhere known ("unknown").
export function arenaDateConfirmed(set: Pick<SetEntry, "datesConfidence">): boolean {
  const confidence = set.datesConfidence.arena;
  return confidence === "official" || confidence === "override";
}

// Whether a date's confidence marks it as an estimate: the one kind of date every page calls estimated.
export const isEstimated = (confidence: string | undefined): boolean => confidence === "estimated";

export type SetPulseKind = "arena_today" | "arena_tomorrow" | "arena_soon" | "spoiling";

export interface SetPulse {
  code: string;
  name: string;
  status: string;
  arenaIn: number | undefined;
  arenaDate: string | null;
  arenaConfidence: string;
  spoiledCount: number;
  newCount: number;
  kind: SetPulseKind;
}

const KIND_ORDER: Record<SetPulseKind, number> = { arena_today: 0, arena_tomorrow: 1, arena_soon: 2, spoiling: 3 };
const NO_DAYS = 99;

function pulseKind(days: number | undefined, status: string): SetPulseKind | undefined {
  if (days === 0) return "arena_today";
  if (days === 1) return "arena_tomorrow";
  if (days !== undefined && days >= 2 && days <= 14) return "arena_soon";
  return status === "spoiling" ? "spoiling" : undefined;
}

// The sets worth a pulse on the Decks page: reaching the game today, tomorrow or within two weeks, or
// spoiling; by kind, then by days to the game (none last).
export function setPulses(
  bundle: SetsBundle | null | undefined,
  newByCode: Readonly<Record<string, readonly string[]>>,
  nowMs: number,
): SetPulse[] {
  const pulses: SetPulse[] = [];
  for (const set of bundle?.sets ?? []) {
    const days = daysUntil(set.dates.arena, nowMs);
    const kind = pulseKind(days, set.status);
    if (!kind) continue;
    pulses.push({
      code: set.code,
      name: set.name,
      status: set.status,
      arenaIn: days,
      arenaDate: set.dates.arena,
      arenaConfidence: set.datesConfidence.arena,
      spoiledCount: set.spoiledCount,
      newCount: Object.hasOwn(newByCode, set.code) ? newByCode[set.code].length : 0,
      kind,
    });
  }
  return pulses.sort((a, b) => KIND_ORDER[a.kind] - KIND_ORDER[b.kind] || (a.arenaIn ?? NO_DAYS) - (b.arenaIn ?? NO_DAYS));
}

// The key a dismissed set pulse is remembered by: it changes with the kind and the date, so the next
// stage of the same set shows again.
export function setPulseKey(pulse: Pick<SetPulse, "code" | "kind" | "arenaDate">): string {
  return `${pulse.code}:${pulse.kind}:${pulse.arenaDate ?? ""}`;
}

// Every new card of every set.
export function newCardTotal(newByCode: Readonly<Record<string, readonly string[]>>): number {
  let total = 0;
  for (const code of Object.keys(newByCode)) total += newByCode[code].length;
  return total;
}
