// A generated star catalogue with the shape and sizes of the real one, for tests, CI and benchmarks:
// long-tailed printings per name, more sets in later years, skewed popularity, unpriced, token,
// digital and split printings, names with commas and token names shared by several cards. Every name
// is invented; one seed always gives the same catalogue.
import { buildCatalogue } from "../../web/src/galaxy/data/writer.mjs";
import { randomSource } from "./random.mjs";
import { ADJECTIVES, FIRST_NAMES, LAST_NAMES, NOUNS, PLACES, SYLLABLES, TOKEN_NAMES, VERBS } from "./words.mjs";

export const SAMPLE_SIZES = Object.freeze({ printings: 118_276, names: 40_122, sets: 1_050, artists: 2_569 });

const FIRST_YEAR = 1993;
const LAST_YEAR = 2026;

// Set types with how often a set is of the type and how many printings such a set holds, relatively.
const SET_TYPES = [
  ["expansion", 16, 250], ["core", 3, 280], ["token", 22, 18], ["promo", 14, 40], ["commander", 8, 300],
  ["memorabilia", 7, 80], ["draft_innovation", 3, 250], ["box", 3, 60], ["masters", 3, 250], ["funny", 2, 200],
  ["starter", 2, 150], ["duel_deck", 3, 60], ["from_the_vault", 1, 15], ["spellbook", 1, 15],
  ["premium_deck", 1, 30], ["planechase", 1, 80], ["archenemy", 0.5, 60], ["vanguard", 0.5, 30],
  ["treasure_chest", 0.3, 40], ["alchemy", 3, 80], ["masterpiece", 1, 30], ["arsenal", 0.5, 10],
  ["minigame", 1, 15], ["eternal", 0.5, 60],
];
const DIGITAL_SET_TYPES = new Set(["alchemy", "treasure_chest"]);
const OVERSIZED_SET_TYPES = new Set(["planechase", "archenemy", "vanguard"]);
const BASICS = ["Plains", "Island", "Swamp", "Mountain", "Forest"];
const COLORS = ["W", "U", "B", "R", "G"];

const title = (s) => s.replace(/(^|[\s-])([a-z])/g, (m, a, b) => a + b.toUpperCase()).replace(/ Of /g, " of ").replace(/ The /g, " the ");

function isoDay(year, dayOfYear) {
  return new Date(Date.UTC(year, 0, 1) + dayOfYear * 86_400_000).toISOString().slice(0, 10);
}

// Splits `total` into parts proportional to `weights` (largest remainders), each at least `floor`.
function apportion(total, weights, floor = 0) {
  const sum = weights.reduce((a, b) => a + b, 0);
  const free = total - floor * weights.length;
  const raw = weights.map((w) => (free * w) / sum);
  const parts = raw.map((r) => floor + Math.floor(r));
  let left = total - parts.reduce((a, b) => a + b, 0);
  const order = raw.map((r, i) => [r - Math.floor(r), i]).sort((a, b) => b[0] - a[0]);
  for (let k = 0; left > 0; k = (k + 1) % order.length, left--) parts[order[k][1]] += 1;
  return parts;
}

function makeSets(rnd, count) {
  const years = [];
  for (let y = FIRST_YEAR; y <= LAST_YEAR; y++) years.push(y);
  const perYear = apportion(count, years.map((y) => (y - FIRST_YEAR + 3) ** 1.6), 2);
  const codes = new Set();
  const code = (length) => {
    for (;;) {
      let c = "";
      for (let i = 0; i < length; i++) c += "abcdefghijklmnopqrstuvwxyz0123456789"[rnd.int(0, i === 0 ? 25 : 35)];
      if (!codes.has(c)) {
        codes.add(c);
        return c;
      }
    }
  };
  const sets = [];
  years.forEach((year, k) => {
    for (let n = 0; n < perYear[k]; n++) {
      const [type, , size] = SET_TYPES[rnd.weighted(SET_TYPES.map(([t, w]) => (t === "token" && year < 2001 ? w / 6 : w)))];
      const name = type === "token" ? `${title(rnd.pick(ADJECTIVES))} ${title(rnd.pick(NOUNS))} Tokens` : `${title(rnd.pick(ADJECTIVES))} ${title(rnd.pick(NOUNS))}`;
      sets.push({
        code: type === "token" ? `t${code(3)}` : code(rnd.chance(0.2) ? 4 : 3),
        name: rnd.chance(0.15) ? `${name}: ${title(rnd.pick(PLACES))}` : name,
        type,
        released: isoDay(year, rnd.int(0, year === LAST_YEAR ? 330 : 364)),
        size: size * (0.4 + rnd.next() * 1.2),
      });
    }
  });
  return sets.sort((a, b) => (a.released < b.released ? -1 : a.released > b.released ? 1 : 0));
}

function makeNames(rnd, count) {
  const taken = new Set([...BASICS, "Wastes", ...TOKEN_NAMES]);
  const proper = () => {
    let s = "";
    for (let i = rnd.int(2, 3); i > 0; i--) s += rnd.pick(SYLLABLES);
    return title(s);
  };
  const shapes = [
    [40, () => `${rnd.pick(ADJECTIVES)} ${rnd.pick(NOUNS)}`],
    [12, () => `${rnd.pick(NOUNS)} of ${rnd.pick(PLACES)}`],
    [12, () => `${rnd.pick(VERBS)} the ${rnd.pick(NOUNS)}`],
    [14, () => `${rnd.pick(ADJECTIVES)} ${rnd.pick(NOUNS)} ${rnd.pick(NOUNS)}`],
    [9, () => `${proper()}, the ${rnd.pick(ADJECTIVES)} ${rnd.pick(NOUNS)}`],
    [3, () => `${proper()}, ${rnd.pick(NOUNS)} of ${rnd.pick(PLACES)}`],
    [4, () => `${proper()}'s ${rnd.pick(NOUNS)}`],
    [2, () => `${rnd.pick(VERBS)} // ${rnd.pick(VERBS)}`],
    [2, () => `${rnd.pick(ADJECTIVES)} ${rnd.pick(NOUNS)} // ${rnd.pick(VERBS)} the ${rnd.pick(NOUNS)}`],
  ];
  const weights = shapes.map(([w]) => w);
  const out = [];
  while (out.length < count) {
    const name = title(shapes[rnd.weighted(weights)][1]());
    if (taken.has(name)) continue;
    taken.add(name);
    out.push(name);
  }
  return out;
}

function makeArtists(rnd, count) {
  const out = new Set();
  while (out.size < count) {
    const name = rnd.chance(0.9) ? `${rnd.pick(FIRST_NAMES)} ${rnd.pick(LAST_NAMES)}` : `${rnd.pick(FIRST_NAMES)} ${rnd.pick(FIRST_NAMES)[0]}. ${rnd.pick(LAST_NAMES)}`;
    out.add(name);
  }
  return [...out];
}

function colorIdentity(rnd, kind) {
  const shuffled = [...COLORS].sort(() => rnd.next() - 0.5);
  const n = kind === "land" ? rnd.weighted([55, 25, 18, 2]) : rnd.weighted([11, 60, 21, 6, 1.5, 0.5]);
  return COLORS.filter((c) => shuffled.slice(0, n).includes(c)).join("");
}

function gaussian(rnd) {
  return Math.sqrt(-2 * Math.log(1 - rnd.next())) * Math.cos(2 * Math.PI * rnd.next());
}

// Card-level facts of one name: its kind, colours, types, mana value, rarity and how played it is.
function card(rnd, name, kind) {
  const types = [];
  let cmc;
  if (kind === "basic") {
    types.push("land", "basic");
    cmc = 0;
  } else if (kind === "token") {
    types.push("token", rnd.pick(["creature", "creature", "creature", "artifact", "enchantment"]));
    cmc = 0;
  } else {
    const main = rnd.weighted([42, 13, 11, 10, 9, 8, 2, 0.6]);
    types.push(["creature", "instant", "sorcery", "artifact", "enchantment", "land", "planeswalker", "battle"][main]);
    if (main === 0 && rnd.chance(0.12)) types.push("artifact");
    cmc = types[0] === "land" ? 0 : Math.max(0, Math.round(2.6 + gaussian(rnd) * 1.6));
    if (rnd.chance(0.004)) cmc = rnd.int(10, 16);
    if (rnd.chance(0.003)) cmc = null;
  }
  if (name.includes(", ") || types.includes("planeswalker") || (types[0] === "creature" && rnd.chance(0.06))) types.push("legendary");
  const color = kind === "basic" ? "WUBRG"[BASICS.indexOf(name)] ?? "" : colorIdentity(rnd, types[0] === "land" ? "land" : "spell");
  const rarity = kind === "basic" || kind === "token" ? "common" : ["common", "uncommon", "rare", "mythic"][rnd.weighted([40, 30, 22, 8])];
  const played = kind === "basic" ? 0.9 : rnd.chance(0.14) ? 0 : rnd.next() ** 3.2;
  return { types, cmc, color, rarity, played, split: name.includes(" // ") };
}

function formatsOf(rnd, c, introYear, digital) {
  if (c.types.includes("token")) return [];
  const f = [];
  if (!digital) {
    f.push("vintage", "commander", "oathbreaker");
    if (rnd.chance(0.985)) f.push("legacy");
    if (introYear >= 2003 || rnd.chance(0.35)) f.push("modern");
    if (introYear >= 2012 || rnd.chance(0.1)) f.push("pioneer");
    if (introYear >= 2023) f.push("standard");
    if (c.rarity === "common" && rnd.chance(0.8)) f.push("pauper");
    if (c.played < 0.2 && rnd.chance(0.4)) f.push("penny");
  }
  if (introYear >= 2017 && (digital || rnd.chance(0.6))) f.push("historic", "brawl", "alchemy");
  return f;
}

// The whole sample as printing records and sets, ready for the writer.
export function syntheticRecords(seed = 1, sizes = SAMPLE_SIZES) {
  const rnd = randomSource(seed);
  const sets = makeSets(rnd, sizes.sets);
  const tokenSets = sets.map((s, i) => i).filter((i) => sets[i].type === "token");
  const cardSets = sets.map((s, i) => i).filter((i) => sets[i].type !== "token");
  const artists = makeArtists(rnd, sizes.artists);

  // Names: the five basics, token names shared by several cards, the rest invented.
  const tokenNameCount = Math.min(TOKEN_NAMES.length, Math.max(1, Math.round(sizes.names * 0.0019)));
  const invented = makeNames(rnd, sizes.names - BASICS.length - tokenNameCount);
  const names = [
    ...BASICS.map((name) => ({ name, kind: "basic" })),
    ...TOKEN_NAMES.slice(0, tokenNameCount).map((name) => ({ name, kind: "token" })),
    ...invented.map((name) => ({ name, kind: "card" })),
  ];

  // Printings per name: long-tailed, the basics and the common tokens far above the rest.
  const extra = sizes.printings - names.length;
  const fixed = names.map(({ kind }) => (kind === "basic" ? Math.round(extra * 0.006) : kind === "token" ? Math.round(extra * 0.0005) : 0));
  const tail = names.map(({ kind }) => (kind === "card" ? Math.min(90, (1 - rnd.next()) ** -1.3 - 1) : 0));
  const spread = apportion(extra - fixed.reduce((a, b) => a + b, 0), tail);
  const counts = names.map((_, n) => 1 + fixed[n] + spread[n]);

  const pickerOf = (list) => rnd.picker(list.map((i) => sets[i].size));
  const pickCardSet = pickerOf(cardSets);
  const pickTokenSet = pickerOf(tokenSets);
  const printings = [];
  names.forEach(({ name, kind }, n) => {
    const c = card(rnd, name, kind);
    const pool = kind === "token" ? tokenSets : cardSets;
    const pick = kind === "token" ? pickTokenSet : pickCardSet;
    const introAt = pick();
    const intro = pool[introAt];
    const introDigital = DIGITAL_SET_TYPES.has(sets[intro].type);
    const introYear = Number(sets[intro].released.slice(0, 4));
    const formats = formatsOf(rnd, c, introYear, introDigital);
    const oracles = kind === "token" ? rnd.int(2, 6) : 1;
    for (let k = 0; k < counts[n]; k++) {
      // Reprints come in sets released on or after the first one (the pools are in release order).
      const set = sets[k === 0 ? intro : pool[pick(introAt)]];
      const digital = DIGITAL_SET_TYPES.has(set.type) || (set.type === "expansion" && set.released >= "2019" && rnd.chance(0.02));
      const rare = c.rarity === "rare" || c.rarity === "mythic";
      const unpriced = digital || (kind === "token" && rnd.chance(0.6)) || rnd.chance(0.12);
      const flags = [];
      if (k > 0) flags.push("reprint");
      if (set.type === "promo" || rnd.chance(0.02)) flags.push("promo");
      if (digital) flags.push("digital");
      if ((kind === "basic" && rnd.chance(0.2)) || rnd.chance(0.015)) flags.push("fullArt");
      if (rnd.chance(0.97)) flags.push("hasImage");
      if (c.split) flags.push("multiface");
      if (rare && set.released < "1996" && rnd.chance(0.4)) flags.push("reserved");
      if (OVERSIZED_SET_TYPES.has(set.type)) flags.push("oversized");
      const year = Number(set.released.slice(0, 4));
      const price = unpriced ? null : Math.min(5000, Math.exp(-0.9 + gaussian(rnd) * 1.5) * (rare ? 3 : 1) * (flags.includes("reserved") ? 25 : 1));
      printings.push({
        id: rnd.uuid(),
        name,
        set: set.code,
        artist: artists[printings.length < artists.length ? printings.length : Math.floor(artists.length * rnd.next() ** 2.2)],
        oracle: oracles > 1 ? `${n}:${k % oracles}` : n,
        colorIdentity: kind === "token" ? colorIdentity(rnd, "spell") : c.color,
        types: c.types,
        formats,
        rarity: set.type === "promo" && rnd.chance(0.3) ? "special" : set.type === "masterpiece" ? "bonus" : c.rarity,
        frame: year < 1997 ? "1993" : year < 2003 ? "1997" : year < 2015 ? (rnd.chance(0.02) ? "future" : "2003") : "2015",
        cmc: c.cmc,
        popularity: c.played === 0 || rnd.chance(0.08) ? 0 : Math.round(65535 * c.played * (0.35 + 0.65 * rnd.next())),
        price,
        flags,
        released: set.released,
      });
    }
  });

  // Every set holds at least one printing: an empty one takes a reprint that its date allows.
  const held = new Map(sets.map((s) => [s.code, 0]));
  for (const p of printings) held.set(p.set, held.get(p.set) + 1);
  const byCode = new Map(sets.map((s) => [s.code, s]));
  for (const set of sets) {
    if (held.get(set.code) > 0) continue;
    const token = set.type === "token";
    const moved = printings.find(
      (p) => p.flags.includes("reprint") && p.types.includes("token") === token && held.get(p.set) > 1 && byCode.get(p.set).released >= set.released,
    ) ?? printings.find((p) => p.types.includes("token") === token && held.get(p.set) > 1);
    if (!moved) continue;
    held.set(moved.set, held.get(moved.set) - 1);
    moved.set = set.code;
    moved.released = set.released;
    held.set(set.code, 1);
  }

  // In the file, as the service lists them: by release, then by set.
  const setOrder = new Map(sets.map((s, i) => [s.code, i]));
  printings.sort((a, b) => setOrder.get(a.set) - setOrder.get(b.set));
  return { sets: sets.map(({ size, ...s }) => s), printings };
}

export function syntheticCatalogue({ seed = 1, sizes = SAMPLE_SIZES, generatedAt = new Date().toISOString() } = {}) {
  const { sets, printings } = syntheticRecords(seed, sizes);
  return buildCatalogue({
    generatedAt,
    source: `Generated sample (seed ${seed}), invented cards for tests, ${generatedAt.slice(0, 10)}`,
    sets,
    printings,
  });
}
