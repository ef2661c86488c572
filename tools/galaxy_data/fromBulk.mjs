// The catalogue of the card-data service's bulk card file (a JSON list of card objects, one per
// printing). Only what the catalogue's columns hold is read; a card without an id, a name, a set or a
// release date is left out and counted. A file that leaves out most of its entries is refused: the
// service renaming one of those fields must not make an empty or thinned-out galaxy.
import { FORMATS } from "../../web/src/galaxy/data/columns.mjs";
import { buildCatalogue } from "../../web/src/galaxy/data/writer.mjs";
import { BulkFileError, bulkFileCards } from "./bulkStream.mjs";

const TYPE_WORDS = [
  ["Creature", "creature"], ["Instant", "instant"], ["Sorcery", "sorcery"], ["Artifact", "artifact"],
  ["Enchantment", "enchantment"], ["Land", "land"], ["Planeswalker", "planeswalker"], ["Battle", "battle"],
  ["Token", "token"], ["Legendary", "legendary"], ["Basic", "basic"],
];
const TOKEN_LAYOUTS = new Set(["token", "double_faced_token", "emblem"]);
const RARITY_NAMES = new Set(["common", "uncommon", "rare", "mythic", "special", "bonus"]);
const LEGAL = new Set(["legal", "restricted"]);
const COLOR_LETTERS = /^[WUBRG]$/;

const text = (v) => (typeof v === "string" ? v : "");
const letters = (v) => (Array.isArray(v) ? v.filter((c) => typeof c === "string" && COLOR_LETTERS.test(c)).join("") : "");

function typesOf(card) {
  const line = [text(card.type_line), ...(Array.isArray(card.card_faces) ? card.card_faces.map((f) => text(f?.type_line)) : [])].join(" ");
  const words = new Set(line.split(/[\s—-]+/));
  const out = TYPE_WORDS.filter(([word]) => words.has(word)).map(([, name]) => name);
  if (TOKEN_LAYOUTS.has(card.layout) && !out.includes("token")) out.push("token");
  if (card.layout === "art_series") out.push("artSeries");
  return out;
}

// The usual price in dollars: the plain one, else the foil one; none when neither is a positive amount.
function priceOf(card) {
  for (const key of ["usd", "usd_foil", "usd_etched"]) {
    const v = Number.parseFloat(card.prices?.[key]);
    if (Number.isFinite(v) && v > 0) return v;
  }
  return null;
}

// How played a card is, from the deck-site rank the service gives (1 is the most played): 65535 down
// to 1 on a log scale; 0 without a rank.
function popularityOf(rank, worst) {
  if (!Number.isSafeInteger(rank) || rank < 1) return 0;
  const r = Math.log(rank) / Math.log(Math.max(2, worst + 1));
  return Math.max(1, Math.round(65535 * (1 - r)));
}

const NO_OBJECT = "";

// What an entry lacks to be a star: the first of the fields a printing cannot do without, named as
// the file names it (NO_OBJECT for an entry that is no object); null when it has them all.
function missingOf(c) {
  if (!c || typeof c !== "object" || Array.isArray(c)) return NO_OBJECT;
  for (const key of ["id", "name", "set"]) if (typeof c[key] !== "string") return key;
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text(c.released_at))) return "released_at";
  return null;
}

// Why a file whose entries are mostly unusable is refused, naming what they lack, the most often first.
function unusableFile(seen, kept, missing) {
  if (seen === 0) return new BulkFileError("the bulk card file holds no card (an empty list)");
  const n = (v) => v.toLocaleString("en-US");
  const one = (what, count) => (what === NO_OBJECT ? `${n(count)} ${count === 1 ? "is" : "are"} no object` : `${n(count)} ${count === 1 ? "lacks" : "lack"} ${what}`);
  const lacks = [...missing].sort((a, b) => b[1] - a[1]).map(([what, count]) => one(what, count)).join(", ");
  const share = kept === 0 ? `none of its ${n(seen)} entries is a card` : `only ${n(kept)} of its ${n(seen)} entries are cards`;
  return new BulkFileError(`the bulk card file has changed: ${share} the catalogue can use (${lacks})`);
}

// The printing record the catalogue's writer takes, from one card object that has every field
// `missingOf` asks for. The deck-site rank is kept as it is: popularity is scaled by the least played
// rank, known only once every card was read.
function printingOf(c) {
  const faces = Array.isArray(c.card_faces) ? c.card_faces : [];
  const firstFace = faces[0] ?? {};
  const flags = [];
  if (c.reprint === true) flags.push("reprint");
  if (c.promo === true) flags.push("promo");
  if (c.digital === true) flags.push("digital");
  if (c.full_art === true) flags.push("fullArt");
  if (c.image_status !== "missing" && (c.image_uris || firstFace.image_uris)) flags.push("hasImage");
  if (faces.length > 1) flags.push("multiface");
  if (c.reserved === true) flags.push("reserved");
  if (c.oversized === true) flags.push("oversized");
  return {
    id: c.id,
    name: c.name,
    set: c.set,
    setName: text(c.set_name),
    setType: text(c.set_type),
    artist: text(c.artist) || text(firstFace.artist),
    oracle: text(c.oracle_id) || text(firstFace.oracle_id) || `name:${c.name}`,
    colorIdentity: letters(c.color_identity),
    colors: letters(c.colors ?? faces.flatMap((f) => (Array.isArray(f?.colors) ? f.colors : []))),
    types: typesOf(c),
    formats: FORMATS.filter((f) => LEGAL.has(c.legalities?.[f])),
    rarity: RARITY_NAMES.has(c.rarity) ? c.rarity : "special",
    frame: text(c.frame),
    cmc: typeof c.cmc === "number" ? c.cmc : null,
    released: c.released_at,
    rank: c.edhrec_rank,
    price: priceOf(c),
    flags,
  };
}

// Takes the bulk file's cards one at a time (only the small printing record of each is kept, so the
// whole file never has to be in memory) and makes the catalogue at the end. `date` is the file's date
// for the credit line.
export function bulkCollector({ generatedAt = new Date().toISOString(), date } = {}) {
  const printings = [];
  const sets = new Map();
  const missing = new Map();
  let seen = 0;
  let worst = 1;
  return {
    add(card) {
      seen += 1;
      const lack = missingOf(card);
      if (lack !== null) {
        missing.set(lack, (missing.get(lack) ?? 0) + 1);
        return;
      }
      const p = printingOf(card);
      printings.push(p);
      if (Number.isSafeInteger(p.rank)) worst = Math.max(worst, p.rank);
      const code = p.set.toLowerCase();
      const known = sets.get(code);
      if (!known) sets.set(code, { code, name: p.setName || code.toUpperCase(), type: p.setType || "expansion", released: p.released });
      else if (p.released < known.released) known.released = p.released;
    },
    finish() {
      // More than half of the file left out is a file of another shape, not a few odd entries.
      if (printings.length === 0 || printings.length * 2 < seen) throw unusableFile(seen, printings.length, missing);
      for (const p of printings) p.popularity = popularityOf(p.rank, worst);
      const setList = [...sets.values()].sort((a, b) => (a.released < b.released ? -1 : a.released > b.released ? 1 : a.code < b.code ? -1 : 1));
      const day = date ?? generatedAt.slice(0, 10);
      const built = buildCatalogue({ generatedAt, source: `Scryfall bulk card data, ${day}`, sets: setList, printings });
      return { ...built, skipped: seen - printings.length };
    },
  };
}

export function catalogueFromBulk(cards, options = {}) {
  if (!Array.isArray(cards)) throw new Error("the bulk card file is not a JSON list of cards");
  const collector = bulkCollector(options);
  for (const card of cards) collector.add(card);
  return collector.finish();
}

// The catalogue of the bulk file at `path` (plain or gzip-compressed JSON), read as a stream.
export async function catalogueFromBulkFile(path, options = {}) {
  const collector = bulkCollector(options);
  for await (const card of bulkFileCards(path)) collector.add(card);
  return collector.finish();
}
