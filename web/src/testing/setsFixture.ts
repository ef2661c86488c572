// A generated sets feed dated relative to a given day: the sets bundle with sets coming to the game and
// live on it, announced future sets, date confidences of every kind, galleries given whole or as
// previews, tokens, fresh spoilers, trailers, ban lists and a rotation whose names hit given deck
// cards; and the released sets' galleries as the site serves them. Every set code starts with "zq",
// which no real set has. Seeded: the same options give the same files.
import { addDays } from "../meta/calendar";
import { SeededRandom } from "./random";

export interface SetsFixtureOptions {
  seed?: number;
  // The day the dates are counted from (the user's today).
  today: string;
  // "radar": a dozen sets of every kind; "large": forty sets, six of them spoiling with 400 cards each.
  preset?: "radar" | "large";
  // Cards of the day's meta decks: some are banned, and the rotation names others.
  deckCards?: readonly { name: string; scryfallId: string }[];
}

export type RawSetCard = Record<string, unknown> & { name: string; scryfallId: string; spoiledAt?: string };
export type RawSet = Record<string, unknown> & {
  code: string;
  name: string;
  status: string;
  dates: Record<string, string | null>;
  datesConfidence: Record<string, string>;
  cards?: RawSetCard[];
  previews?: RawSetCard[];
  tokens?: RawSetCard[];
  freshSpoilers?: Record<string, unknown>[];
};
export type RawSetsBundle = Record<string, unknown> & {
  date: string;
  sets: RawSet[];
  formats: {
    standard: { sets: Record<string, unknown>[]; bans: Record<string, unknown>[]; rotation: Record<string, unknown> };
    pioneer: { sinceDate: string; sets: Record<string, unknown>[]; bans: Record<string, unknown>[] };
    sources: string[];
  };
  futureSets: Record<string, unknown>[];
};

export interface SetsFixture {
  today: string;
  bundle: RawSetsBundle;
  // The released sets' full galleries by code.
  galleries: Map<string, { code: string; cards: RawSetCard[]; tokens: RawSetCard[] }>;
  // "/meta/sets.json" and every "/meta/sets/<code>.json", as served.
  files: Map<string, string>;
}

const NAMES_A = ["Ember", "Tidal", "Grave", "Sun", "Thorn", "Storm", "Ash", "Frost", "Iron", "Vein", "Gloom", "Bright", "Rune", "Wild", "Hollow", "Mire", "Quartz", "Zephyr"];
const NAMES_B = ["Caller", "Warden", "Drake", "Oracle", "Bolt", "Pact", "Sentinel", "Harvest", "Rite", "Golem", "Seer", "Hound", "Lantern", "Tithe", "Spire", "Reckoner"];
const SET_WORDS = ["Reaches", "Depths", "Crowns", "Tides", "Wilds", "Spires", "Embers", "Vaults"];
const TYPES: [string, string][] = [
  ["Creature — Elf Druid", "creature"],
  ["Creature — Human Soldier", "creature"],
  ["Instant", "instant"],
  ["Sorcery", "sorcery"],
  ["Enchantment — Aura", "enchantment"],
  ["Artifact — Equipment", "artifact"],
  ["Legendary Planeswalker — Vessa", "planeswalker"],
  ["Land", "land"],
  ["Battle — Siege", "battle"],
];
const RARITIES = ["mythic", "rare", "rare", "uncommon", "uncommon", "uncommon", "common", "common", "common", "common", "special"];
const COLOURS = ["W", "U", "B", "R", "G"];
const ORACLE = [
  "Flying",
  "When this creature enters, draw a card.",
  "Target creature gets +2/+2 until end of turn.\nScry 1.",
  "Destroy target artifact or enchantment.",
  "{T}: Add one mana of any color.",
  "Whenever you cast an instant or sorcery spell, put a +1/+1 counter on this creature.\r\nWard {2}",
];

const TRAILER_IDS = ["zqTrailer01", "zqTrailer02", "zqTrailer03"];

function setCard(rng: SeededRandom, code: string, i: number, spoiledAt: string, legal: boolean, oracleRepeat: number): RawSetCard {
  const [typeLine, kind] = rng.pick(TYPES);
  const colours = kind === "land" || kind === "artifact" ? [] : rng.sample(COLOURS, rng.chance(0.2) ? 2 : rng.chance(0.1) ? 0 : 1);
  const ordered = COLOURS.filter((c) => colours.includes(c));
  const cmc = kind === "land" ? 0 : rng.int(1, 7);
  const cost = kind === "land" ? "" : `{${Math.max(0, cmc - ordered.length)}}${ordered.map((c) => `{${c}}`).join("")}`;
  const id = rng.uuid();
  const oracle = Array.from({ length: oracleRepeat }, () => rng.pick(ORACLE)).join("\n");
  return {
    name: `${rng.pick(NAMES_A)} ${rng.pick(NAMES_B)} ${code.toUpperCase()}-${i + 1}`,
    scryfallId: id,
    rarity: rng.pick(RARITIES),
    collectorNumber: String(i + 1),
    typeLine,
    manaCost: cost,
    cmc,
    colors: ordered,
    colorIdentity: ordered,
    oracleText: oracle,
    legalities: { standard: legal ? "legal" : "not_legal", pioneer: legal ? "legal" : "not_legal" },
    scryfallUri: `https://scryfall.com/card/${code}/${i + 1}`,
    imageVersion: String(1_783_900_000 + i),
    spoiledAt,
  };
}

function token(rng: SeededRandom, code: string, i: number, spoiledAt: string): RawSetCard {
  return {
    name: `${rng.pick(["Bat", "Spirit", "Treasure", "Soldier"])} Token ${code.toUpperCase()}-${i + 1}`,
    scryfallId: rng.uuid(),
    rarity: "common",
    collectorNumber: `T${i + 1}`,
    typeLine: "Token Creature — Bat",
    manaCost: "",
    colors: ["B"],
    oracleText: "Flying",
    legalities: { standard: "not_legal", pioneer: "not_legal" },
    scryfallUri: `https://scryfall.com/card/t${code}/${i + 1}`,
    spoiledAt,
    isToken: true,
  };
}

interface SetPlan {
  code: string;
  status: "spoiling" | "announced" | "live_on_arena" | "released";
  arena: number | null;
  confidence: string;
  cards: number;
  cardCount: number;
  fresh: number;
  tokens: number;
  trailer?: string;
  prerelease?: number;
}

function radarPlans(): SetPlan[] {
  return [
    // Reaches the game tomorrow on an estimated date, still spoiling.
    { code: "zqa", status: "spoiling", arena: 1, confidence: "estimated", cards: 40, cardCount: 135, fresh: 3, tokens: 2, trailer: TRAILER_IDS[0], prerelease: -3 },
    // Announced, nine days out, nothing in the gallery yet but fresh spoilers.
    { code: "zqb", status: "announced", arena: 9, confidence: "official", cards: 0, cardCount: 0, fresh: 2, tokens: 0, trailer: TRAILER_IDS[1] },
    // Spoiling, far out, no date for the game yet.
    { code: "zqm", status: "spoiling", arena: null, confidence: "unknown", cards: 12, cardCount: 0, fresh: 0, tokens: 0 },
    // Released yesterday: a drop-day set, previews in the bundle and the gallery on the site.
    { code: "zqc", status: "live_on_arena", arena: -1, confidence: "official", cards: 60, cardCount: 60, fresh: 0, tokens: 2 },
    ...["zqd", "zqe", "zqf", "zqg", "zqh", "zqi", "zqj", "zqk"].map((code, i): SetPlan => ({
      code,
      status: i % 2 ? "released" : "live_on_arena",
      arena: -60 * (i + 1),
      confidence: "official",
      cards: 30 + i,
      cardCount: 30 + i,
      fresh: 0,
      tokens: i === 0 ? 1 : 0,
    })),
  ];
}

function largePlans(): SetPlan[] {
  const plans: SetPlan[] = [];
  for (let i = 0; i < 40; i++) {
    const code = `zq${String.fromCharCode(97 + Math.floor(i / 26))}${String.fromCharCode(97 + (i % 26))}`;
    if (i < 6) plans.push({ code, status: "spoiling", arena: 3 + i * 20, confidence: i % 2 ? "estimated" : "official", cards: 400, cardCount: 420, fresh: 5, tokens: 8, trailer: TRAILER_IDS[i % 3] });
    else plans.push({ code, status: i % 3 ? "live_on_arena" : "released", arena: -30 * (i - 5), confidence: "official", cards: 280, cardCount: 280, fresh: 0, tokens: 4 });
  }
  return plans;
}

export function buildSetsFixture(options: SetsFixtureOptions): SetsFixture {
  const rng = new SeededRandom(options.seed ?? 23);
  const today = options.today;
  const day = (offset: number) => addDays(today, offset)!;
  const large = options.preset === "large";
  const plans = large ? largePlans() : radarPlans();
  const oracleRepeat = large ? 6 : 1;
  const galleries: SetsFixture["galleries"] = new Map();

  const sets: RawSet[] = plans.map((plan, n) => {
    const coming = plan.status === "spoiling" || plan.status === "announced";
    const spoilStart = plan.arena === null ? -10 : Math.min(-2, plan.arena - 30);
    const cards = Array.from({ length: plan.cards }, (_, i) =>
      setCard(rng, plan.code, i, day(coming ? -(i % 8) : spoilStart + (i % 10)), !coming, oracleRepeat),
    );
    const tokens = Array.from({ length: plan.tokens }, (_, i) => token(rng, plan.code, i, day(coming ? -1 : spoilStart)));
    const tabletop = plan.arena === null ? null : day(plan.arena + 4);
    const set: RawSet = {
      code: plan.code,
      name: `${NAMES_A[n % NAMES_A.length]} ${SET_WORDS[n % SET_WORDS.length]}`,
      setType: "expansion",
      iconSvg: `https://svgs.scryfall.io/sets/${plan.code}.svg`,
      scryfallUri: `https://scryfall.com/sets/${plan.code}`,
      cardCount: plan.cardCount,
      spoiledCount: plan.cards,
      dates: {
        tabletop,
        arena: plan.arena === null ? null : day(plan.arena),
        spoilerStart: day(spoilStart),
        prerelease: plan.prerelease === undefined ? null : day(plan.prerelease),
      },
      datesConfidence: { tabletop: "official", arena: plan.confidence, spoilerStart: "scryfall", prerelease: plan.prerelease === undefined ? "unknown" : "estimated" },
      heroScryfallId: cards[0]?.scryfallId ?? rng.uuid(),
      overrideSource: null,
      notes: null,
      status: plan.status,
    };
    if (coming) {
      if (cards.length > 0) set.cards = cards;
      if (tokens.length > 0) set.tokens = tokens;
    } else {
      set.previews = cards.slice(0, 12);
      galleries.set(plan.code, { code: plan.code, cards, tokens });
    }
    if (plan.fresh > 0) {
      set.freshSpoilers = Array.from({ length: plan.fresh }, (_, i) => ({
        slug: `${plan.code}-fresh-${i + 1}`,
        name: `Unconfirmed ${rng.pick(NAMES_B)} ${i + 1}`,
        image: `https://mythicspoiler.com/${plan.code}/cards/fresh${i + 1}.jpg`,
        source: "mythicspoiler",
        sourceUrl: `https://mythicspoiler.com/${plan.code}/cards/fresh${i + 1}.html`,
        spoiledAt: day(-i),
      }));
    }
    if (plan.trailer) set.trailer = { youtubeId: plan.trailer, title: `${set.name} Official Trailer` };
    return set;
  });

  const deckCards = options.deckCards ?? [];
  const live = sets.filter((s) => s.status === "live_on_arena" || s.status === "released");
  const standardSets = [...sets]
    .filter((s) => s.status !== "announced")
    .map((s, i, all) => ({
      code: s.code,
      name: s.name,
      enterDate: s.dates.arena ?? day(30),
      // The two oldest sets leave Standard in 30 days; the rest at a rough quarter.
      exitDate: i >= all.length - 2 ? day(30) : null,
      exitRough: i >= all.length - 2 ? "" : i % 2 ? "Q1 2028" : "Q1 2029",
      iconSvg: s.iconSvg,
      releasedAt: s.dates.tabletop ?? day(30),
      cardCount: s.cardCount,
    }));
  const rotating = standardSets.filter((s) => s.exitDate !== null);
  const liveCards = live.flatMap((s) => galleries.get(s.code)?.cards ?? []);
  const bundle: RawSetsBundle = {
    generatedAt: `${today}T12:29:00.970Z`,
    date: today,
    version: "1.5.0",
    policy: { arenaFirst: true, noAlchemy: true, formats: "", arenaDates: "", futureSets: "", freshSpoilers: "" },
    sources: ["scryfall", "mythicspoiler"],
    sets,
    formats: {
      standard: {
        sets: standardSets,
        bans: [
          ...deckCards.slice(0, 1).map((c) => ({ name: c.name, scryfallId: c.scryfallId, setCode: live[0]?.code ?? "zqc", reason: "Format health" })),
          ...liveCards.slice(0, 1).map((c) => ({ name: c.name, scryfallId: c.scryfallId, setCode: live[0]?.code ?? "zqc", reason: "" })),
        ],
        rotation: {
          nextDate: day(30),
          roughLabel: "Q1 2027",
          setCodes: rotating.map((s) => s.code),
          cardNames: [...deckCards.slice(1, 9).map((c) => c.name.toLowerCase()), ...liveCards.slice(-5).map((c) => c.name.toLowerCase())],
        },
      },
      pioneer: {
        sinceDate: "2012-10-05",
        sets: live.map((s) => ({ code: s.code, name: s.name, iconSvg: s.iconSvg, releasedAt: s.dates.tabletop })),
        bans: deckCards.slice(9, 11).map((c) => ({ name: c.name, scryfallId: c.scryfallId, setCode: "zqd" })),
      },
      sources: ["wizards"],
    },
    futureSets: [
      { name: "Universes Beyond: Zq Horizons", kind: "universes-beyond", sortDate: day(400).slice(0, 7), dateLabel: "Next summer", confidence: "reported", notes: "A crossover set.", sourceName: "Magic news", sourceUrl: "https://magic.gg/news/zq-horizons" },
      { name: "Zhalfir", kind: "in-universe", sortDate: day(500), dateLabel: "Later", confidence: "official", notes: "", sourceName: "", sourceUrl: "https://magic.gg/news/zhalfir" },
    ],
  };

  const files = new Map<string, string>();
  files.set("/meta/sets.json", JSON.stringify(bundle));
  for (const [code, gallery] of galleries) files.set(`/meta/sets/${code}.json`, JSON.stringify(gallery));
  return { today, bundle, galleries, files };
}
