// What the Format Hub computes from the sets bundle's formats block, the meta board and the tracked
// matches: when each Standard set leaves and which leave next, the board decks and the user's own decks
// that the next rotation hurts, the rotation notice, and the ban lists as buttons. Pure functions.
import type { DeckEntry, MetaBundle } from "../../meta/bundleTypes";
import { translateIn } from "../../i18n";
import { dayNumber } from "../../meta/calendar";
import { lookupKey, type CardOccurrence } from "../../meta/cardIndex";
import { decksForMode } from "../../meta/metaModel";
import type { BanEntry, FormatsBlock, Rotation, StandardSet } from "../../meta/setsReader";
import { normalizeBanName } from "../../sets/banDiff";
import { formatSetDate } from "../../sets/setDates";
import { deckKey } from "../../tracker/records";
import type { TrackedMatch } from "../../tracker/types";
import { rotatesOut, rotationExposure } from "../deck/deckModel";

export type HubTab = "standard" | "pioneer";

// A tab asked for from elsewhere (`openFormatHub`); a new object for each ask, so asking again for a
// tab the user has switched away from switches back.
export interface TabRequest {
  tab: string;
}

// The key of a set that names no usable exit: it never leaves before one that does.
export const NO_EXIT_KEY = Number.MAX_SAFE_INTEGER;

const ROUGH_EXIT = /^Q([1-4])\s+(\d{4})$/i;
const MISSING_RANK = 99;

type ExitFields = Pick<StandardSet, "exitDate" | "exitRough">;

// The order in which Standard sets leave: an exit date read as the number of its digits (2027-01-15 is
// 20270115); else a rough "Q<quarter> <year>" as year × 10,000 + quarter × 300, which falls at that
// quarter's end among the dates; else the largest key. A date that is no real calendar date counts as
// absent, so its digits never make a key.
export function exitSortKey(set: ExitFields): number {
  if (typeof set.exitDate === "string" && dayNumber(set.exitDate) !== undefined) return Number(set.exitDate.replaceAll("-", ""));
  const rough = typeof set.exitRough === "string" ? ROUGH_EXIT.exec(set.exitRough.trim()) : null;
  if (rough) return Number(rough[2]) * 10_000 + Number(rough[1]) * 300;
  return NO_EXIT_KEY;
}

// Whether the feed says anything about when the set leaves Standard.
export function hasExit(set: ExitFields): boolean {
  return (typeof set.exitDate === "string" && dayNumber(set.exitDate) !== undefined) || (typeof set.exitRough === "string" && set.exitRough.trim() !== "");
}

// A real calendar date as the user's locale writes it; undefined for anything else.
export function dateLabel(date: string | null | undefined, locale?: string): string | undefined {
  return typeof date === "string" && dayNumber(date) !== undefined ? formatSetDate(date, locale) : undefined;
}

// When a set leaves: its exit date as a short local date, else its rough label, else "TBA".
export function exitLabel(set: ExitFields, locale?: string): string {
  return dateLabel(set.exitDate, locale) ?? (set.exitRough?.trim() || "TBA");
}

export interface NextRotation {
  key: number;
  label: string;
  codes: ReadonlySet<string>;
  sets: StandardSet[];
}

// The Standard sets that leave first (the smallest exit key) and their label; none when no set names
// an exit, since a pool where nothing is known to leave has no next rotation.
export function nextRotation(sets: readonly StandardSet[], locale?: string): NextRotation | undefined {
  let key = NO_EXIT_KEY;
  for (const set of sets) key = Math.min(key, exitSortKey(set));
  if (key === NO_EXIT_KEY) return undefined;
  const leaving = sets.filter((s) => exitSortKey(s) === key);
  return { key, label: exitLabel(leaving[0], locale), codes: new Set(leaving.map((s) => s.code)), sets: leaving };
}

// The tabs the formats block offers, Standard first.
export function hubTabs(formats: FormatsBlock | undefined): HubTab[] {
  const tabs: HubTab[] = [];
  if (formats?.standard) tabs.push("standard");
  if (formats?.pioneer) tabs.push("pioneer");
  return tabs;
}

// The tab the hub shows for an asked one: the asked tab when the feed has it (Pioneer only when asked
// for by name), else the one tab the feed has.
export function pickTab(asked: string | null | undefined, tabs: readonly HubTab[]): HubTab | undefined {
  const wanted: HubTab = asked === "pioneer" ? "pioneer" : "standard";
  return tabs.includes(wanted) ? wanted : tabs[0];
}

// The Standard board of the mode in the meta bundle; empty without one.
export function standardBoard(meta: MetaBundle | null | undefined, mode: string): DeckEntry[] {
  const format = meta?.formats?.find((f) => f.id === "standard");
  return format ? decksForMode(format, mode, meta!.decks ?? {}) : [];
}

export interface RosterDeck {
  deckId: string;
  deckName: string;
  archetype: string;
  rank?: number;
  cardsLost: number;
  sampleNames: string[];
}

function firstDistinct(names: Iterable<string>, limit: number): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  for (const name of names) {
    const key = lookupKey(name);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(name);
    if (out.length === limit) break;
  }
  return out;
}

// The board decks that lose cards at the next rotation, hardest hit first (then by rank). A card run
// in both the main deck and the sideboard counts twice, as the deck's exposure counts it, but is named
// once among the samples.
export function rotationRoster(board: readonly DeckEntry[], rotation: Rotation | undefined): RosterDeck[] {
  const roster: RosterDeck[] = [];
  for (const deck of board) {
    const exposure = rotationExposure(deck, rotation);
    if (!exposure || exposure.distinct === 0) continue;
    const entry: RosterDeck = {
      deckId: deck.id,
      deckName: deck.name,
      archetype: deck.archetype,
      cardsLost: exposure.distinct,
      sampleNames: firstDistinct(exposure.hits.map((h) => h.name), 4),
    };
    if (deck.rank !== undefined) entry.rank = deck.rank;
    roster.push(entry);
  }
  return roster.sort((a, b) => b.cardsLost - a.cardsLost || (a.rank ?? MISSING_RANK) - (b.rank ?? MISSING_RANK));
}

export const ROTATION_NOTICE_DAYS = 45;

export interface RotationSummary {
  days: number;
  heading: string;
  cardCount: number;
  mostExposed: string[];
}

// The rotation notice: shown from 45 days before the rotation date to the day itself, when the rotation
// hurts a board deck or names cards at all. `days` is the count of days to the rotation date.
export function rotationSummary(
  rotation: Rotation | undefined,
  roster: readonly RosterDeck[],
  days: number | null | undefined,
  locale?: string,
): RotationSummary | undefined {
  if (!rotation || typeof days !== "number" || days < 0 || days > ROTATION_NOTICE_DAYS) return undefined;
  if (roster.length === 0 && rotation.cardNames.length === 0) return undefined;
  const heading = dateLabel(rotation.nextDate, locale) ?? (rotation.roughLabel.trim() || translateIn(locale ?? "en", "formats.soon"));
  return { days, heading, cardCount: rotation.cardNames.length, mostExposed: roster.slice(0, 3).map((d) => d.deckName) };
}

export interface ArsenalDeck {
  key: string;
  name: string;
  games: number;
  cardsAtRisk: number;
  samples: string[];
}

interface DeckGroup {
  key: string;
  name: string | undefined;
  namedAt: number;
  games: number;
}

// The user's decks that lose cards at the next rotation. Matches group by deck key; a group is named
// after its newest match that carries a deck name (a renamed deck shows its new name), and takes the
// cards of the board deck whose name or archetype equals that name. Hardest hit first, then most played.
export function arsenalAtRisk(matches: readonly TrackedMatch[], board: readonly DeckEntry[], rotation: Rotation | undefined): ArsenalDeck[] {
  if (!rotation || rotation.cardNames.length === 0) return [];
  const groups = new Map<string, DeckGroup>();
  for (const m of matches) {
    const key = deckKey(m);
    let group = groups.get(key);
    if (!group) {
      group = { key, name: undefined, namedAt: -Infinity, games: 0 };
      groups.set(key, group);
    }
    group.games += 1;
    const at = Number.isFinite(m.startedAt) ? m.startedAt : -Infinity;
    if (typeof m.deckName === "string" && m.deckName.trim() !== "" && (group.name === undefined || at > group.namedAt)) {
      group.name = m.deckName;
      group.namedAt = at;
    }
  }
  const byName = new Map<string, DeckEntry>();
  for (const deck of board) {
    for (const name of [deck.name, deck.archetype]) {
      const key = lookupKey(name);
      if (key !== "" && !byName.has(key)) byName.set(key, deck);
    }
  }
  const leaving = new Set(rotation.cardNames.map((n) => n.trim().toLowerCase()));
  const out: ArsenalDeck[] = [];
  for (const group of groups.values()) {
    const deck = group.name === undefined ? undefined : byName.get(lookupKey(group.name));
    if (!deck) continue;
    const hit = [...deck.mainboard, ...deck.sideboard].map((c) => c.name).filter((name) => rotatesOut(name, leaving));
    const distinct = firstDistinct(hit, Infinity);
    if (distinct.length === 0) continue;
    out.push({ key: group.key, name: group.name!, games: group.games, cardsAtRisk: distinct.length, samples: distinct.slice(0, 4) });
  }
  return out.sort((a, b) => b.cardsAtRisk - a.cardsAtRisk || b.games - a.games);
}

// A format's ban list as the hub shows it: each card once (names compared trimmed, in any case and
// with runs of blanks as one), in feed order, blank names left out.
export function banList(bans: readonly BanEntry[] | undefined): BanEntry[] {
  const seen = new Set<string>();
  const out: BanEntry[] = [];
  for (const ban of bans ?? []) {
    const key = normalizeBanName(ban?.name);
    if (key === "" || seen.has(key)) continue;
    seen.add(key);
    out.push({ ...ban, name: ban.name.trim() });
  }
  return out;
}

// The tooltip of a ban button.
export function banTooltip(ban: BanEntry): string {
  const reason = ban.reason?.trim();
  return `${ban.name} — banned${reason ? `\n\n${reason}` : ""}\nClick for Scryfall · shift-click for meta`;
}

// What a shift-click on a ban says about the card's meta listings.
export function listingMessage(name: string, listings: readonly CardOccurrence[]): string {
  if (listings.length === 0) return `“${name}” is not on today’s meta board.`;
  return `${name}: ${listings.length} listing${listings.length === 1 ? "" : "s"} — opening top deck.`;
}

export const setCount = (n: number): string => `${n} set${n === 1 ? "" : "s"}`;

const cardCount = (n: number): string => `${n} card${n === 1 ? "" : "s"}`;

// "1 set is Standard-legal right now" / "4 sets are …": the count (shown in bold) and the rest.
export function legalSetsText(n: number): { count: string; rest: string } {
  return { count: setCount(n), rest: ` ${n === 1 ? "is" : "are"} Standard-legal right now` };
}

// "(1 set leaves, 12 cards)" / "(7 sets leave)": the sets of the next rotation and its card count.
export function leavingText(sets: number, cards: number): string {
  return `(${setCount(sets)} ${sets === 1 ? "leaves" : "leave"}${cards > 0 ? `, ${cardCount(cards)}` : ""})`;
}
