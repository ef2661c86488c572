// Reader of the meta bundle (`/meta/latest.json` and the dated copies). It keeps what the pages can use
// and drops entries they cannot (a deck without a name, a card line without a whole count, a format
// without an id); the validity test then runs on what is left, so a file whose every deck is broken
// counts as missing instead of reaching a page.
import type {
  DeckCard,
  DeckEntry,
  DeckSource,
  DeckTable,
  FormatEntry,
  Matchup,
  MetaBundle,
  SideboardGuideEntry,
  TopDeck,
  Tournament,
} from "./bundleTypes";
import {
  asRecord,
  bool,
  colorList,
  emptyTable,
  field,
  isSafeKey,
  list,
  nonBlank,
  numberIn,
  text,
  textList,
  uuid,
  wholeIn,
  type JsonRecord,
} from "./fields";
import { tournamentFormatId } from "./tournaments";
import { oneLine } from "../shared/oneLine";

export const DEFAULT_DECKS_PER_FORMAT = 8;
const MAX_COPIES = 9999;
const MAX_MANA_VALUE = 1_000_000;

function optionalText(record: JsonRecord, key: string): string | undefined {
  return text(field(record, key));
}

// The same few hundred card kinds and layouts repeat over a thousand decklists; each distinct text is
// lower-cased once per file.
export class TextMemo {
  private readonly kinds = new Map<string, string>();

  kind(raw: string): string {
    let out = this.kinds.get(raw);
    if (out === undefined) {
      out = raw.trim().toLowerCase();
      this.kinds.set(raw, out);
    }
    return out;
  }
}

function readCard(value: unknown, memo: TextMemo): DeckCard | undefined {
  const r = asRecord(value);
  if (!r) return undefined;
  const count = wholeIn(r.count, 1, MAX_COPIES);
  const rawName = nonBlank(r.name);
  if (count === undefined || rawName === undefined) return undefined;
  const card: DeckCard = { count, name: oneLine(rawName) };
  const id = uuid(r.scryfallId);
  if (id !== undefined) card.scryfallId = id;
  const cmc = numberIn(r.cmc, 0, MAX_MANA_VALUE);
  if (cmc !== undefined) card.cmc = cmc;
  const type = nonBlank(r.type);
  if (type !== undefined) card.type = memo.kind(type);
  if (r.land === true) card.land = true;
  const layout = nonBlank(r.layout);
  if (layout !== undefined) card.layout = memo.kind(layout);
  return card;
}

// The readable card lines of a list (none when it is no list).
export function readCards(value: unknown, memo: TextMemo = new TextMemo()): DeckCard[] {
  const out: DeckCard[] = [];
  const items = list(value);
  if (!items) return out;
  for (let i = 0; i < items.length; i++) {
    const card = readCard(items[i], memo);
    if (card) out.push(card);
  }
  return out;
}

const FAVORS = new Set(["favored", "even", "unfavored"]);

function readMatchups(value: unknown): Matchup[] {
  const out: Matchup[] = [];
  for (const item of list(value) ?? []) {
    const r = asRecord(item);
    const vs = r && nonBlank(field(r, "vs"));
    const favor = r && text(field(r, "favor"));
    if (!r || vs === undefined || favor === undefined || !FAVORS.has(favor)) continue;
    out.push({ vs, favor: favor as Matchup["favor"], notes: optionalText(r, "notes") ?? "" });
  }
  return out;
}

function readGuide(value: unknown): SideboardGuideEntry[] {
  const out: SideboardGuideEntry[] = [];
  for (const item of list(value) ?? []) {
    const r = asRecord(item);
    const vs = r && nonBlank(field(r, "vs"));
    if (!r || vs === undefined) continue;
    out.push({ vs, in: textList(field(r, "in")), out: textList(field(r, "out")), notes: optionalText(r, "notes") ?? "" });
  }
  return out;
}

function readSources(value: unknown): DeckSource[] {
  const out: DeckSource[] = [];
  for (const item of list(value) ?? []) {
    const r = asRecord(item);
    const name = r && text(field(r, "name"));
    const url = r && text(field(r, "url"));
    if (name !== undefined && url !== undefined) out.push({ name, url });
  }
  return out;
}

// One deck entry under its key, or undefined when it is no object or has no name.
export function readDeckEntry(id: string, value: unknown, memo: TextMemo = new TextMemo()): DeckEntry | undefined {
  const r = asRecord(value);
  const rawName = r && nonBlank(field(r, "name"));
  if (!r || rawName === undefined) return undefined;
  const deck: DeckEntry = {
    id,
    name: oneLine(rawName),
    format: (optionalText(r, "format") ?? "").trim(),
    mode: (optionalText(r, "mode") ?? "").trim().toLowerCase(),
    colors: colorList(field(r, "colors")),
    archetype: oneLine(optionalText(r, "archetype") ?? ""),
    description: optionalText(r, "description") ?? "",
    mainboard: readCards(field(r, "mainboard"), memo),
    sideboard: readCards(field(r, "sideboard"), memo),
    matchups: readMatchups(field(r, "matchups")),
    sideboardGuide: readGuide(field(r, "sideboardGuide")),
    sources: readSources(field(r, "sources")),
  };
  const rank = wholeIn(field(r, "rank"), 1, DEFAULT_DECKS_PER_FORMAT);
  if (rank !== undefined) deck.rank = rank;
  const tier = wholeIn(field(r, "tier"), 1, 3);
  if (tier !== undefined) deck.tier = tier;
  const share = numberIn(field(r, "metaShare"), 0, 100);
  if (share !== undefined) deck.metaShare = share;
  const keyCards = list(field(r, "keyCards"));
  if (keyCards) deck.keyCards = textList(keyCards).map(oneLine).filter((n) => n !== "").slice(0, 3);
  for (const key of ["arenaImport", "listQuality", "listNote", "listSource"] as const) {
    const value = optionalText(r, key);
    if (value !== undefined) deck[key] = value;
  }
  if (bool(field(r, "offMeta")) === true) deck.offMeta = true;
  const commander = nonBlank(field(r, "commander"));
  if (commander !== undefined) deck.commander = oneLine(commander);
  return deck;
}

// The deck table: readable entries under safe keys, in the object's order.
export function readDeckTable(value: unknown): DeckTable {
  const decks = emptyTable<DeckEntry>();
  const r = asRecord(value);
  if (!r) return decks;
  const memo = new TextMemo();
  for (const key of Object.keys(r)) {
    if (!isSafeKey(key)) continue;
    const deck = readDeckEntry(key, r[key], memo);
    if (deck) decks[key] = deck;
  }
  return decks;
}

function readBoardRef(value: unknown): FormatEntry["bo1"] {
  const r = asRecord(value);
  const deckId = r && text(field(r, "deckId"));
  return deckId === undefined ? undefined : { deckId };
}

// One format entry, or undefined when it is no object or has no id.
export function readFormatEntry(value: unknown): FormatEntry | undefined {
  const r = asRecord(value);
  const id = r && nonBlank(field(r, "id"));
  if (!r || id === undefined) return undefined;
  const name = nonBlank(field(r, "name"));
  const format: FormatEntry = {
    id: id.trim(),
    name: name === undefined ? id.trim() : oneLine(name),
    featured: field(r, "featured") === true,
    shortLabel: optionalText(r, "shortLabel") ?? "",
    bo1DeckIds: textList(field(r, "bo1DeckIds")),
    bo3DeckIds: textList(field(r, "bo3DeckIds")),
    metaNotes: optionalText(r, "metaNotes") ?? "",
  };
  const bo1 = readBoardRef(field(r, "bo1"));
  if (bo1) format.bo1 = bo1;
  const bo3 = readBoardRef(field(r, "bo3"));
  if (bo3) format.bo3 = bo3;
  return format;
}

function readTopDecks(value: unknown): TopDeck[] {
  const out: TopDeck[] = [];
  for (const item of list(value) ?? []) {
    const r = asRecord(item);
    const place = r && wholeIn(field(r, "place"), 1, 1_000_000);
    const archetype = r && nonBlank(field(r, "archetype"));
    if (!r || place === undefined || archetype === undefined) continue;
    const top: TopDeck = { place, archetype: oneLine(archetype) };
    const pilot = nonBlank(field(r, "pilot"));
    if (pilot !== undefined) top.pilot = oneLine(pilot);
    out.push(top);
  }
  return out;
}

// One tournament entry, or undefined when it is no object or has no name.
export function readTournament(value: unknown): Tournament | undefined {
  const r = asRecord(value);
  const name = r && nonBlank(field(r, "name"));
  if (!r || name === undefined) return undefined;
  const format = optionalText(r, "format") ?? "";
  const t: Tournament = {
    id: optionalText(r, "id") ?? "",
    name: oneLine(name),
    format,
    formatId: tournamentFormatId(format),
    platform: (optionalText(r, "platform") ?? "").trim().toLowerCase(),
    date: optionalText(r, "date") ?? "",
    url: (optionalText(r, "url") ?? "").trim(),
    topDecks: readTopDecks(field(r, "topDecks")),
    notes: optionalText(r, "notes") ?? "",
    source: optionalText(r, "source") ?? "",
  };
  const players = wholeIn(field(r, "players"), 0, 100_000_000);
  if (players !== undefined) t.players = players;
  return t;
}

// A meta bundle from any JSON value, with the unreadable entries dropped; undefined when it is no object.
export function readMetaBundle(raw: unknown): MetaBundle | undefined {
  const r = asRecord(raw);
  if (!r) return undefined;
  const formats: FormatEntry[] = [];
  for (const item of list(field(r, "formats")) ?? []) {
    const format = readFormatEntry(item);
    if (format) formats.push(format);
  }
  const tournaments: Tournament[] = [];
  for (const item of list(field(r, "tournaments")) ?? []) {
    const t = readTournament(item);
    if (t) tournaments.push(t);
  }
  const bundle: MetaBundle = {
    date: (optionalText(r, "date") ?? "").trim(),
    decksPerFormat: wholeIn(field(r, "decksPerFormat"), 1, 1000) ?? DEFAULT_DECKS_PER_FORMAT,
    formats,
    decks: readDeckTable(field(r, "decks")),
    tournaments,
    sources: textList(field(r, "sources")),
  };
  const generatedAt = optionalText(r, "generatedAt");
  if (generatedAt !== undefined) bundle.generatedAt = generatedAt;
  const version = optionalText(r, "version");
  if (version !== undefined) bundle.version = version;
  return bundle;
}

// A bundle counts when it has at least one format and at least one deck.
export function isValidMetaBundle(bundle: MetaBundle | undefined): bundle is MetaBundle {
  if (!bundle || bundle.formats.length === 0) return false;
  for (const _ in bundle.decks) return true;
  return false;
}

// The cleaned bundle of a JSON value when it passes the validity test, else undefined.
export function readValidMetaBundle(raw: unknown): MetaBundle | undefined {
  const bundle = readMetaBundle(raw);
  return isValidMetaBundle(bundle) ? bundle : undefined;
}
