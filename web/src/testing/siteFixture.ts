// A generated product web site: today's meta bundle, the dated bundles of the days before it (boards
// that drift: swaps, entries, exits, list edits), the matching history, the sets bundle with bans and
// a rotation that hits deck cards, set galleries, the card id table, the version and status files,
// and one card table (name → card id) that the card-data double serves too. Seeded: the same options
// give the same files.
import { addDays } from "../meta/calendar";
import { SeededRandom } from "./random";

export interface SiteFixtureOptions {
  seed?: number;
  // The meta day of today's bundle.
  today?: string;
  // Dated bundles before today.
  days?: number;
  // Decks beyond the boards, per format (ladder archetypes outside the top eight).
  offMetaPerFormat?: number;
  tournaments?: number;
}

export interface FixtureCard {
  name: string;
  scryfallId: string;
  cmc: number;
  type?: string;
  land?: boolean;
  layout?: string;
  grpId: number;
}

export interface SiteFixture {
  today: string;
  // Every file by path ("/meta/latest.json", "/meta/2026-10-10.json", …) as the site serves it.
  files: Map<string, string>;
  // Today's and each dated bundle as objects (the same content as the files).
  bundles: Map<string, RawBundle>;
  dates: string[];
  // Card names (lower-cased) → card; the card-data double answers from this table.
  cards: Map<string, FixtureCard>;
  cardsById: Map<string, FixtureCard>;
  setCodes: string[];
}

export type RawCard = { count: number; name: string; scryfallId: string; cmc: number; type?: string; land?: boolean; layout?: string };
export type RawDeck = Record<string, unknown> & { id: string; name: string; mainboard: RawCard[]; sideboard: RawCard[] };
export type RawBundle = Record<string, unknown> & {
  date: string;
  formats: (Record<string, unknown> & { id: string; bo1DeckIds: string[]; bo3DeckIds: string[] })[];
  decks: Record<string, RawDeck>;
  tournaments: Record<string, unknown>[];
};

const FORMATS = [
  { id: "standard", name: "Standard", shortLabel: "STD", featured: true },
  { id: "pioneer", name: "Pioneer", shortLabel: "PIO", featured: false },
] as const;
const MODES = ["bo1", "bo3"] as const;
const TYPES = ["creature", "planeswalker", "instant", "sorcery", "enchantment", "artifact", "battle"];
const WORDS_A = ["Ember", "Tidal", "Grave", "Sun", "Thorn", "Storm", "Ash", "Frost", "Iron", "Vein", "Gloom", "Bright", "Rune", "Wild", "Hollow", "Mire"];
const WORDS_B = ["Caller", "Warden", "Drake", "Oracle", "Bolt", "Pact", "Sentinel", "Harvest", "Rite", "Golem", "Seer", "Hound", "Lantern", "Tithe", "Spire", "Reckoner"];
const WORDS_C = ["of the Vale", "Unbound", "Ascendant", "of Ruin", "Reborn", "the Patient", "of Embers", "Eternal", ""];
const ARCHETYPE_A = ["Izzet", "Golgari", "Azorius", "Rakdos", "Boros", "Dimir", "Selesnya", "Orzhov", "Gruul", "Simic", "Mono-Red", "Mono-Green", "Esper", "Jeskai", "Domain", "Temur"];
const ARCHETYPE_B = ["Prowess", "Midrange", "Control", "Aggro", "Spellementals", "Landfall", "Tempo", "Lessons", "Ramp", "Reanimator", "Burn", "Tokens", "Heroic", "Beanstalk"];
const BASICS = ["Plains", "Island", "Swamp", "Mountain", "Forest"];
const COLORS = ["W", "U", "B", "R", "G"];

function cardPool(rng: SeededRandom, size: number): FixtureCard[] {
  const cards: FixtureCard[] = [];
  const seen = new Set<string>();
  let grpId = 90_000;
  const add = (card: Omit<FixtureCard, "grpId" | "scryfallId">) => {
    const key = card.name.toLowerCase();
    if (seen.has(key)) return;
    seen.add(key);
    cards.push({ ...card, scryfallId: rng.uuid(), grpId: grpId++ });
  };
  for (const basic of BASICS) add({ name: basic, cmc: 0, land: true });
  while (cards.length < size) {
    const name = `${rng.pick(WORDS_A)} ${rng.pick(WORDS_B)} ${rng.pick(WORDS_C)}`.trim();
    const roll = rng.next();
    if (roll < 0.12) add({ name: `${name} Grove`.replace(/ +/g, " "), cmc: 0, land: true });
    else if (roll < 0.22) {
      const back = `${rng.pick(WORDS_A)} ${rng.pick(WORDS_B)}`;
      add({ name: `${name} // ${back}`, cmc: rng.int(1, 5), type: rng.pick(TYPES), layout: rng.pick(["transform", "modal_dfc", "adventure", "split"]) });
    } else add({ name, cmc: rng.int(0, 7), type: rng.pick(TYPES) });
  }
  return cards;
}

function line(card: FixtureCard, count: number, untyped: boolean): RawCard {
  const out: RawCard = { count, name: card.name, scryfallId: card.scryfallId, cmc: card.cmc };
  if (!untyped && card.type) out.type = card.type;
  if (!untyped && card.land) out.land = true;
  if (card.layout) out.layout = card.layout;
  return out;
}

// A 60-card main deck of ~15 spells and lands, and a 15-card sideboard.
function decklist(rng: SeededRandom, pool: FixtureCard[], untyped: boolean): { mainboard: RawCard[]; sideboard: RawCard[] } {
  const spells = pool.filter((c) => !c.land);
  const lands = pool.filter((c) => c.land);
  const mainboard: RawCard[] = [];
  let count = 0;
  const landCopies = 24;
  const chosenLands = rng.sample(lands, 3);
  chosenLands.forEach((land, i) => {
    const n = i === chosenLands.length - 1 ? landCopies - 8 * i : 8;
    mainboard.push(line(land, n, untyped));
  });
  count += landCopies;
  for (const spell of rng.sample(spells, 14)) {
    if (count >= 60) break;
    const n = Math.min(rng.int(1, 4), 60 - count);
    mainboard.push(line(spell, n, untyped));
    count += n;
  }
  while (count < 60) {
    const spell = rng.pick(spells);
    if (mainboard.some((l) => l.name === spell.name)) continue;
    const n = Math.min(4, 60 - count);
    mainboard.push(line(spell, n, untyped));
    count += n;
  }
  const sideboard: RawCard[] = [];
  let side = 0;
  for (const spell of rng.sample(spells, 8)) {
    if (side >= 15) break;
    const n = Math.min(rng.int(1, 3), 15 - side);
    sideboard.push(line(spell, n, untyped));
    side += n;
  }
  while (side < 15) {
    sideboard.push(line(spells[side], 1, untyped));
    side++;
  }
  return { mainboard, sideboard };
}

function description(rng: SeededRandom, format: string, share: number): string {
  const base = `${share.toFixed(1)}% of tracked ${format} decks (${rng.int(20, 300)} lists).`;
  const roll = rng.next();
  if (roll < 0.4) return `${base} Representative list from a recent event.`;
  if (roll < 0.7) return `Fast   start list  on MTGGoldfish , built around ${rng.pick(WORDS_B).toLowerCase()}s`;
  return base;
}

// Moves one deck's list a little: a count up or down by one, or one card swapped for another.
function editList(rng: SeededRandom, deck: RawDeck, pool: FixtureCard[]): void {
  const spells = deck.mainboard.filter((l) => !BASICS.includes(l.name) && l.cmc > 0);
  if (spells.length < 2) return;
  const [a, b] = rng.sample(spells, 2);
  if (a.count > 1 && b.count < 4) {
    a.count--;
    b.count++;
  } else {
    const fresh = rng.pick(pool.filter((c) => !c.land && !deck.mainboard.some((l) => l.name === c.name)));
    const at = deck.mainboard.indexOf(a);
    deck.mainboard[at] = line(fresh, a.count, !("type" in a) && !("land" in a));
  }
}

export function buildSiteFixture(options: SiteFixtureOptions = {}): SiteFixture {
  const rng = new SeededRandom(options.seed ?? 7);
  const today = options.today ?? "2026-10-11";
  const days = options.days ?? 5;
  const offMeta = options.offMetaPerFormat ?? 3;
  const pool = cardPool(rng, Math.max(300, Math.min(2000, 200 + offMeta * 2)));
  const cards = new Map(pool.map((c) => [c.name.toLowerCase(), c]));
  const cardsById = new Map(pool.map((c) => [c.scryfallId, c]));

  // Every archetype that may appear on a board over the days, per format and mode.
  const decks = new Map<string, RawDeck>();
  const slugs = new Set<string>();
  const newDeck = (format: (typeof FORMATS)[number], mode: string, off: boolean): RawDeck => {
    let name = "";
    let slug = "";
    do {
      name = `${rng.pick(ARCHETYPE_A)} ${rng.pick(ARCHETYPE_B)}${rng.chance(0.3) ? ` ${rng.int(2, 99)}` : ""}`;
      slug = `${format.id}-${mode}-${name.toLowerCase().replace(/[^a-z0-9]+/g, "-")}`;
    } while (slugs.has(slug));
    slugs.add(slug);
    const share = Math.round(rng.next() * 180) / 10;
    const colors = rng.sample(COLORS, rng.int(0, 3));
    const deck: RawDeck = {
      id: slug,
      name,
      format: format.id,
      mode,
      tier: rng.int(1, 3),
      colors: COLORS.filter((c) => colors.includes(c)),
      archetype: rng.chance(0.8) ? name : `${name} Shell`,
      description: description(rng, format.name, share),
      ...decklist(rng, pool, rng.chance(0.05)),
      matchups: [],
      sideboardGuide: [],
      arenaImport: "",
      sources: [{ name: "mtggoldfish", url: "https://www.mtggoldfish.com/archetype/x" }],
      metaShare: share,
      listQuality: rng.chance(0.9) ? "authoritative" : "partial",
      listNote: "producer note",
      listSource: rng.pick(["mtgo", "goldfish", "untapped"]),
    };
    deck.keyCards = deck.mainboard.filter((l) => l.cmc > 0).slice(0, 3).map((l) => l.name);
    if (off) deck.offMeta = true;
    decks.set(slug, deck);
    return deck;
  };

  // Boards of the first day; later days drift from them.
  const boards = new Map<string, string[]>();
  for (const format of FORMATS) {
    for (const mode of MODES) boards.set(`${format.id}:${mode}`, Array.from({ length: 8 }, () => newDeck(format, mode, false).id));
    for (let i = 0; i < offMeta; i++) newDeck(format, rng.pick(MODES), true);
  }

  const dates: string[] = [];
  for (let i = days; i >= 0; i--) dates.push(addDays(today, -i)!);

  const bundles = new Map<string, RawBundle>();
  const historyPoints: Record<string, unknown>[] = [];
  const tournaments = makeTournaments(rng, today, options.tournaments ?? 24);
  dates.forEach((date, dayIndex) => {
    if (dayIndex > 0) {
      for (const format of FORMATS) {
        for (const mode of MODES) {
          const board = boards.get(`${format.id}:${mode}`)!;
          // A swap of two neighbours, sometimes an exit with a new entry, and a list edit.
          const at = rng.int(0, board.length - 2);
          [board[at], board[at + 1]] = [board[at + 1], board[at]];
          if (rng.chance(0.6)) board[rng.int(0, board.length - 1)] = newDeck(format, mode, false).id;
          editList(rng, decks.get(board[rng.int(0, board.length - 1)])!, pool);
        }
      }
    }
    const dayDecks: Record<string, RawDeck> = {};
    const onBoard = new Set<string>();
    for (const format of FORMATS) {
      for (const mode of MODES) {
        boards.get(`${format.id}:${mode}`)!.forEach((id, rank) => {
          onBoard.add(id);
          const deck = structuredClone(decks.get(id)!);
          deck.rank = rank + 1;
          delete deck.offMeta;
          dayDecks[id] = deck;
          historyPoints.push({ date, format: format.id, mode, archetype: deck.name, pct: deck.metaShare });
        });
      }
    }
    for (const [id, deck] of decks) {
      if (deck.offMeta && !onBoard.has(id)) dayDecks[id] = structuredClone(deck);
    }
    const bundle: RawBundle = {
      generatedAt: `${date}T12:29:00.970Z`,
      date,
      version: "0.9.0",
      decksPerFormat: 8,
      formats: FORMATS.map((f) => ({
        ...f,
        bo1DeckIds: [...boards.get(`${f.id}:bo1`)!],
        bo3DeckIds: [...boards.get(`${f.id}:bo3`)!],
        bo1: { deckId: boards.get(`${f.id}:bo1`)![0] },
        bo3: { deckId: boards.get(`${f.id}:bo3`)![0] },
        tiers: [],
        metaNotes: `${f.name} boards ranked by share across ladder and events.`,
        metaShareTop: [],
      })),
      decks: dayDecks,
      tournaments,
      sources: ["mtggoldfish", "scryfall", "mtgo", "melee", "untapped", "magic.gg", "placeholder"],
      pipeline: { ranLive: true, authoritativeLists: 30, failedLists: 0, listPolicy: "strict", sourcesDetail: [], diagnostics: [] },
    };
    bundles.set(date, bundle);
  });

  const files = new Map<string, string>();
  for (const [date, bundle] of bundles) files.set(`/meta/${date}.json`, JSON.stringify(bundle));
  files.set("/meta/latest.json", JSON.stringify(bundles.get(today)));
  files.set("/meta/history.json", JSON.stringify({ updated: `${today}T12:30:00.000Z`, points: historyPoints }));

  const latest = bundles.get(today)!;
  const deckCards = Object.values(latest.decks).flatMap((d) => d.mainboard.filter((l) => !BASICS.includes(l.name)));
  const { sets, galleries } = makeSets(rng, today, pool, deckCards);
  files.set("/meta/sets.json", JSON.stringify(sets));
  for (const [code, gallery] of galleries) files.set(`/meta/sets/${code}.json`, JSON.stringify(gallery));

  const idTable: Record<string, unknown> = {};
  for (const card of pool) {
    idTable[String(card.grpId)] = rng.chance(0.2)
      ? card.name
      : { n: card.name, ...(card.land ? { l: 1 } : {}), i: "WG", c: card.cmc, m: "{1}{W}", s: card.scryfallId, t: card.type ?? "Land" };
  }
  files.set("/meta/arena-names.json", JSON.stringify(idTable));
  files.set(
    "/version.json",
    JSON.stringify({ version: "3.9.9", downloadUrl: "https://marrowlight.app/download", downloads: { macos: "https://marrowlight.app/m.dmg" }, notes: "" }),
  );
  files.set("/status.json", JSON.stringify({ state: "operational", headline: "", detail: "", updated: `${today}T00:00:00.000Z` }));

  return { today, files, bundles, dates, cards, cardsById, setCodes: [...galleries.keys()] };
}

function makeTournaments(rng: SeededRandom, today: string, n: number): Record<string, unknown>[] {
  const hosts = ["https://www.mtggoldfish.com/tournament/", "https://melee.gg/Tournament/View/", "https://magic.gg/decklists/", "https://www.mtgo.com/decklist/"];
  const formats = ["Standard", "standard", "std", "Pioneer", "Explorer", "pioneer", "Modern", "Historic"];
  const out: Record<string, unknown>[] = [];
  for (let i = 0; i < n; i++) {
    const kind = i % 8;
    // Old (beyond four months), future (beyond a week), an unlisted host and a ladder summary appear
    // among the recent ones.
    const offset = kind === 0 ? -rng.int(125, 400) : kind === 1 ? rng.int(8, 30) : -rng.int(-7, 120);
    const date = addDays(today, offset)!;
    const url = kind === 2 ? `https://results.example-unlisted.net/e/${i}` : `${rng.pick(hosts)}${10_000 + i}`;
    const entry: Record<string, unknown> = {
      id: kind === 3 ? `untapped-${i}-meta` : `evt-${i}`,
      name: kind === 3 ? "Ladder summary" : `${rng.pick(["Arena", "MTGO", "Regional"])} ${rng.pick(["Open", "Challenge", "Qualifier", "Showdown"])} #${i}`,
      format: rng.pick(formats),
      platform: rng.pick(["mtga", "mtgo", "paper"]),
      date,
      url,
      notes: "Top 8 published.",
      source: kind === 3 ? "untapped" : rng.pick(["mtgo", "melee", "mtggoldfish"]),
      topDecks: [{ place: 1, archetype: `${rng.pick(ARCHETYPE_A)} ${rng.pick(ARCHETYPE_B)}`, pilot: "player1" }],
    };
    if (rng.chance(0.7)) entry.players = rng.int(8, 900);
    out.push(entry);
  }
  return out;
}

function cardRecord(card: FixtureCard, rarity: string, spoiledAt: string): Record<string, unknown> {
  return {
    name: card.name,
    scryfallId: card.scryfallId,
    rarity,
    collectorNumber: String(card.grpId % 400),
    typeLine: card.land ? "Land" : `${card.type ?? "Creature"}`,
    manaCost: card.land ? "" : "{1}{W}",
    cmc: card.cmc,
    colors: card.land ? [] : ["W"],
    oracleText: "Flying",
    legalities: { standard: "legal", pioneer: "legal" },
    scryfallUri: `https://scryfall.com/card/x/${card.grpId}`,
    imageVersion: String(1_783_900_000 + card.grpId),
    spoiledAt,
  };
}

function makeSets(rng: SeededRandom, today: string, pool: FixtureCard[], deckCards: RawCard[]) {
  const codes = ["fra", "mkr", "dsc", "blm", "otz"];
  const galleries = new Map<string, Record<string, unknown>>();
  const spells = pool.filter((c) => !c.land);
  const sets = codes.map((code, i) => {
    const gallery = rng.sample(spells, 20).map((c) => cardRecord(c, rng.pick(["mythic", "rare", "uncommon", "common"]), addDays(today, -i * 30)!));
    const tokens = [{ ...cardRecord(spells[i], "common", today), typeLine: "Token Creature — Bat", isToken: true }];
    galleries.set(code, { code, cards: gallery, tokens });
    const status = i === 0 ? "spoiling" : i === 1 ? "announced" : "live_on_arena";
    return {
      code,
      name: `${rng.pick(WORDS_A)} ${rng.pick(["Reaches", "Depths", "Crowns", "Tides"])}`,
      setType: "expansion",
      iconSvg: `https://svgs.scryfall.io/sets/${code}.svg`,
      scryfallUri: `https://scryfall.com/sets/${code}`,
      cardCount: i === 1 ? 0 : 280,
      spoiledCount: i === 0 ? 120 : 280,
      dates: { tabletop: addDays(today, 30 - i * 90), arena: addDays(today, i === 0 ? 1 : 26 - i * 90), spoilerStart: addDays(today, -20 - i * 90), prerelease: null },
      datesConfidence: { tabletop: "official", arena: i === 0 ? "estimated" : "official", spoilerStart: "scryfall", prerelease: "unknown" },
      heroScryfallId: gallery[0].scryfallId,
      overrideSource: null,
      notes: null,
      status,
      ...(status === "live_on_arena" ? { previews: gallery.slice(0, 12) } : { cards: gallery, tokens }),
    };
  });
  const banned = rng.sample(deckCards, 3);
  const rotating = rng.sample(deckCards, 12);
  const bundle = {
    generatedAt: `${today}T12:29:00.970Z`,
    date: today,
    version: "1.5.0",
    policy: { arenaFirst: true, noAlchemy: true, formats: "", arenaDates: "", futureSets: "", freshSpoilers: "" },
    sources: ["scryfall"],
    sets,
    formats: {
      standard: {
        sets: codes.map((code, i) => ({ code, name: code.toUpperCase(), enterDate: addDays(today, -i * 90), exitDate: null, exitRough: "Q1 2029", iconSvg: "", releasedAt: addDays(today, -i * 90), cardCount: 280 })),
        bans: banned.slice(0, 2).map((c) => ({ name: c.name, scryfallId: c.scryfallId, setCode: codes[2], reason: "Format health" })),
        rotation: {
          nextDate: addDays(today, 60),
          roughLabel: "Q1 2027",
          setCodes: codes.slice(3),
          cardNames: rotating.map((c) => c.name.toLowerCase()),
        },
      },
      pioneer: {
        sinceDate: "2012-10-05",
        sets: codes.map((code) => ({ code, name: code.toUpperCase(), iconSvg: "", releasedAt: today })),
        bans: banned.slice(2).map((c) => ({ name: c.name, scryfallId: c.scryfallId, setCode: codes[3] })),
      },
      sources: ["wizards"],
    },
    futureSets: [{ name: "Next Horizon", kind: "universes-beyond", sortDate: "2027-08", dateLabel: "August 2027", confidence: "reported", notes: "", sourceName: "news", sourceUrl: "https://magic.gg/news" }],
  };
  return { sets: bundle, galleries };
}

// Today's bundle only, with 1,000 decks (the boards and 968 off-meta decks) and 2,000 tournaments.
export const LARGE_SITE_PRESET: SiteFixtureOptions = { seed: 1000, days: 0, offMetaPerFormat: 484, tournaments: 2000 };
