// Readers of the sets bundle (`/meta/sets.json`) and of one set's card gallery
// (`/meta/sets/<code>.json`). Entries without the field that identifies them are dropped; wrong-typed
// fields read absent.
import { type ColourLetter } from "../shared/colours";
import { isCalendarDate } from "./calendar";
import {
  asRecord,
  bool,
  colorList,
  field,
  list,
  nonBlank,
  numberIn,
  text,
  textList,
  uuid,
  wholeIn,
  type JsonRecord,
} from "./fields";

export type Legality = "legal" | "not_legal" | "banned" | "restricted";

export interface CardRecord {
  name: string;
  scryfallId?: string;
  rarity: string;
  collectorNumber: string;
  typeLine: string;
  manaCost: string;
  cmc?: number;
  colors: ColourLetter[];
  colorIdentity?: ColourLetter[];
  oracleText: string;
  legalities: { standard?: Legality; pioneer?: Legality };
  scryfallUri?: string;
  imageVersion?: string;
  spoiledAt?: string;
  isToken?: boolean;
}

export interface FreshSpoiler {
  slug: string;
  name: string;
  image: string;
  source: string;
  sourceUrl: string;
  spoiledAt?: string;
}

export interface Trailer {
  youtubeId: string;
  title: string;
}

export interface SetDates {
  tabletop: string | null;
  arena: string | null;
  spoilerStart: string | null;
  prerelease: string | null;
}

export interface SetEntry {
  code: string;
  name: string;
  setType?: string;
  iconSvg?: string;
  scryfallUri?: string;
  cardCount: number;
  spoiledCount: number;
  dates: SetDates;
  datesConfidence: Record<keyof SetDates, string>;
  heroScryfallId?: string;
  status: string;
  cards?: CardRecord[];
  tokens?: CardRecord[];
  previews?: CardRecord[];
  freshSpoilers?: FreshSpoiler[];
  trailer?: Trailer;
}

export interface BanEntry {
  name: string;
  scryfallId?: string;
  setCode: string;
  reason?: string;
}

export interface StandardSet {
  code: string;
  name: string;
  enterDate?: string;
  exitDate: string | null;
  exitRough: string;
  iconSvg?: string;
  releasedAt?: string;
  cardCount: number;
}

export interface Rotation {
  nextDate: string | null;
  roughLabel: string;
  setCodes: string[];
  cardNames: string[];
}

export interface FormatsBlock {
  standard?: { sets: StandardSet[]; bans?: BanEntry[]; rotation?: Rotation };
  pioneer?: { sinceDate?: string; sets: StandardSet[]; bans?: BanEntry[] };
}

export interface FutureSet {
  name: string;
  kind: string;
  sortDate: string;
  dateLabel: string;
  confidence: string;
  notes: string;
  sourceName: string;
  sourceUrl: string;
  trailer?: Trailer;
}

export interface SetsBundle {
  date: string;
  generatedAt?: string;
  version?: string;
  sets: SetEntry[];
  formats?: FormatsBlock;
  futureSets?: FutureSet[];
}

export interface SetGallery {
  code: string;
  cards: CardRecord[];
  tokens: CardRecord[];
}

const LEGALITIES = new Set(["legal", "not_legal", "banned", "restricted"]);
const DATE_KEYS = ["tabletop", "arena", "spoilerStart", "prerelease"] as const;
const IMAGE_VERSION = /^\d{1,20}$/;

function str(r: JsonRecord, key: string): string {
  return text(field(r, key)) ?? "";
}

function optionalDate(value: unknown): string | null {
  return isCalendarDate(value) ? value : null;
}

function legality(value: unknown): Legality | undefined {
  return typeof value === "string" && LEGALITIES.has(value) ? (value as Legality) : undefined;
}

// One card record, or undefined when it is no object or has no name.
export function readCardRecord(value: unknown): CardRecord | undefined {
  const r = asRecord(value);
  const name = r && nonBlank(field(r, "name"));
  if (!r || name === undefined) return undefined;
  const legal = asRecord(field(r, "legalities"));
  const card: CardRecord = {
    name,
    rarity: str(r, "rarity"),
    collectorNumber: str(r, "collectorNumber"),
    typeLine: str(r, "typeLine"),
    manaCost: str(r, "manaCost"),
    colors: colorList(field(r, "colors")),
    oracleText: str(r, "oracleText"),
    legalities: {},
  };
  if (legal) {
    const standard = legality(field(legal, "standard"));
    const pioneer = legality(field(legal, "pioneer"));
    if (standard) card.legalities.standard = standard;
    if (pioneer) card.legalities.pioneer = pioneer;
  }
  const id = uuid(field(r, "scryfallId"));
  if (id !== undefined) card.scryfallId = id;
  const cmc = numberIn(field(r, "cmc"), 0, 1_000_000);
  if (cmc !== undefined) card.cmc = cmc;
  if (list(field(r, "colorIdentity"))) card.colorIdentity = colorList(field(r, "colorIdentity"));
  const uri = text(field(r, "scryfallUri"));
  if (uri !== undefined) card.scryfallUri = uri;
  const version = field(r, "imageVersion");
  const versionText = typeof version === "number" && Number.isSafeInteger(version) && version >= 0 ? String(version) : text(version);
  if (versionText !== undefined && IMAGE_VERSION.test(versionText)) card.imageVersion = versionText;
  if (isCalendarDate(field(r, "spoiledAt"))) card.spoiledAt = field(r, "spoiledAt") as string;
  if (bool(field(r, "isToken")) === true || /\btoken\b/i.test(card.typeLine)) card.isToken = true;
  return card;
}

function readCardList(value: unknown): CardRecord[] {
  const out: CardRecord[] = [];
  for (const item of list(value) ?? []) {
    const card = readCardRecord(item);
    if (card) out.push(card);
  }
  return out;
}

function optionalCardList(value: unknown): CardRecord[] | undefined {
  return list(value) ? readCardList(value) : undefined;
}

function readTrailer(value: unknown): Trailer | undefined {
  const r = asRecord(value);
  const id = r && text(field(r, "youtubeId"));
  if (!r || id === undefined || !/^[A-Za-z0-9_-]{11}$/.test(id)) return undefined;
  return { youtubeId: id, title: str(r, "title") };
}

function readFreshSpoilers(value: unknown): FreshSpoiler[] | undefined {
  const items = list(value);
  if (!items) return undefined;
  const out: FreshSpoiler[] = [];
  for (const item of items) {
    const r = asRecord(item);
    const name = r && nonBlank(field(r, "name"));
    if (!r || name === undefined) continue;
    const spoiler: FreshSpoiler = {
      slug: str(r, "slug"),
      name,
      image: str(r, "image"),
      source: str(r, "source"),
      sourceUrl: str(r, "sourceUrl"),
    };
    if (isCalendarDate(field(r, "spoiledAt"))) spoiler.spoiledAt = field(r, "spoiledAt") as string;
    out.push(spoiler);
  }
  return out;
}

// One set entry, or undefined when it is no object or has no code or no name.
export function readSetEntry(value: unknown): SetEntry | undefined {
  const r = asRecord(value);
  const code = r && nonBlank(field(r, "code"));
  const name = r && nonBlank(field(r, "name"));
  if (!r || code === undefined || name === undefined) return undefined;
  const datesIn = asRecord(field(r, "dates")) ?? {};
  const confidenceIn = asRecord(field(r, "datesConfidence")) ?? {};
  const dates = {} as SetDates;
  const datesConfidence = {} as Record<keyof SetDates, string>;
  for (const key of DATE_KEYS) {
    dates[key] = optionalDate(field(datesIn, key));
    datesConfidence[key] = text(field(confidenceIn, key)) ?? "unknown";
  }
  const set: SetEntry = {
    code: code.trim().toLowerCase(),
    name: name.trim(),
    cardCount: wholeIn(field(r, "cardCount"), 0, 100_000) ?? 0,
    spoiledCount: wholeIn(field(r, "spoiledCount"), 0, 100_000) ?? 0,
    dates,
    datesConfidence,
    status: str(r, "status"),
  };
  for (const key of ["setType", "iconSvg", "scryfallUri"] as const) {
    const v = text(field(r, key));
    if (v !== undefined) set[key] = v;
  }
  const hero = uuid(field(r, "heroScryfallId"));
  if (hero !== undefined) set.heroScryfallId = hero;
  const cards = optionalCardList(field(r, "cards"));
  if (cards) set.cards = cards;
  const tokens = optionalCardList(field(r, "tokens"));
  if (tokens) set.tokens = tokens;
  const previews = optionalCardList(field(r, "previews"));
  if (previews) set.previews = previews;
  const fresh = readFreshSpoilers(field(r, "freshSpoilers"));
  if (fresh) set.freshSpoilers = fresh;
  const trailer = readTrailer(field(r, "trailer"));
  if (trailer) set.trailer = trailer;
  return set;
}

function readBans(value: unknown): BanEntry[] | undefined {
  const items = list(value);
  if (!items) return undefined;
  const out: BanEntry[] = [];
  for (const item of items) {
    const r = asRecord(item);
    const name = r && nonBlank(field(r, "name"));
    if (!r || name === undefined) continue;
    const ban: BanEntry = { name, setCode: str(r, "setCode") };
    const id = uuid(field(r, "scryfallId"));
    if (id !== undefined) ban.scryfallId = id;
    const reason = text(field(r, "reason"));
    if (reason !== undefined) ban.reason = reason;
    out.push(ban);
  }
  return out;
}

function readFormatSets(value: unknown): StandardSet[] {
  const out: StandardSet[] = [];
  for (const item of list(value) ?? []) {
    const r = asRecord(item);
    const code = r && nonBlank(field(r, "code"));
    if (!r || code === undefined) continue;
    const set: StandardSet = {
      code: code.trim().toLowerCase(),
      name: str(r, "name"),
      exitDate: optionalDate(field(r, "exitDate")),
      exitRough: str(r, "exitRough"),
      cardCount: wholeIn(field(r, "cardCount"), 0, 100_000) ?? 0,
    };
    if (isCalendarDate(field(r, "enterDate"))) set.enterDate = field(r, "enterDate") as string;
    if (isCalendarDate(field(r, "releasedAt"))) set.releasedAt = field(r, "releasedAt") as string;
    const icon = text(field(r, "iconSvg"));
    if (icon !== undefined) set.iconSvg = icon;
    out.push(set);
  }
  return out;
}

function readRotation(value: unknown): Rotation | undefined {
  const r = asRecord(value);
  if (!r) return undefined;
  return {
    nextDate: optionalDate(field(r, "nextDate")),
    roughLabel: str(r, "roughLabel"),
    setCodes: textList(field(r, "setCodes")).map((c) => c.trim().toLowerCase()),
    cardNames: textList(field(r, "cardNames")).map((n) => n.trim().toLowerCase()).filter((n) => n !== ""),
  };
}

function readFormatsBlock(value: unknown): FormatsBlock | undefined {
  const r = asRecord(value);
  if (!r) return undefined;
  const block: FormatsBlock = {};
  const std = asRecord(field(r, "standard"));
  if (std) {
    block.standard = { sets: readFormatSets(field(std, "sets")) };
    const bans = readBans(field(std, "bans"));
    if (bans) block.standard.bans = bans;
    const rotation = readRotation(field(std, "rotation"));
    if (rotation) block.standard.rotation = rotation;
  }
  const pio = asRecord(field(r, "pioneer"));
  if (pio) {
    block.pioneer = { sets: readFormatSets(field(pio, "sets")) };
    if (isCalendarDate(field(pio, "sinceDate"))) block.pioneer.sinceDate = field(pio, "sinceDate") as string;
    const bans = readBans(field(pio, "bans"));
    if (bans) block.pioneer.bans = bans;
  }
  return block;
}

function readFutureSets(value: unknown): FutureSet[] | undefined {
  const items = list(value);
  if (!items) return undefined;
  const out: FutureSet[] = [];
  for (const item of items) {
    const r = asRecord(item);
    const name = r && nonBlank(field(r, "name"));
    if (!r || name === undefined) continue;
    const future: FutureSet = {
      name,
      kind: str(r, "kind"),
      sortDate: str(r, "sortDate"),
      dateLabel: str(r, "dateLabel"),
      confidence: str(r, "confidence"),
      notes: str(r, "notes"),
      sourceName: str(r, "sourceName"),
      sourceUrl: str(r, "sourceUrl"),
    };
    const trailer = readTrailer(field(r, "trailer"));
    if (trailer) future.trailer = trailer;
    out.push(future);
  }
  return out;
}

// The sets bundle from any JSON value; undefined unless `sets` is a list and `date` is non-empty. A
// code listed twice keeps its first entry.
export function readSetsBundle(raw: unknown): SetsBundle | undefined {
  const r = asRecord(raw);
  const setsIn = r && list(field(r, "sets"));
  const date = r && nonBlank(field(r, "date"));
  if (!r || !setsIn || date === undefined) return undefined;
  const sets: SetEntry[] = [];
  const codes = new Set<string>();
  for (const item of setsIn) {
    const set = readSetEntry(item);
    if (!set || codes.has(set.code)) continue;
    codes.add(set.code);
    sets.push(set);
  }
  const bundle: SetsBundle = { date: date.trim(), sets };
  const generatedAt = text(field(r, "generatedAt"));
  if (generatedAt !== undefined) bundle.generatedAt = generatedAt;
  const version = text(field(r, "version"));
  if (version !== undefined) bundle.version = version;
  const formats = readFormatsBlock(field(r, "formats"));
  if (formats) bundle.formats = formats;
  const future = readFutureSets(field(r, "futureSets"));
  if (future) bundle.futureSets = future;
  return bundle;
}

// One set's gallery; undefined unless `cards` or `tokens` holds at least one readable card. A list
// field that is no list counts as empty.
export function readSetGallery(raw: unknown): SetGallery | undefined {
  const r = asRecord(raw);
  if (!r) return undefined;
  const gallery: SetGallery = {
    code: (text(field(r, "code")) ?? "").trim().toLowerCase(),
    cards: readCardList(field(r, "cards")),
    tokens: readCardList(field(r, "tokens")),
  };
  return gallery.cards.length > 0 || gallery.tokens.length > 0 ? gallery : undefined;
}
