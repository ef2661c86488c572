// A small catalogue for tests, made with the writer: a few cards whose names, colours, types and dates
// the search, filter and query cases need.
import { buildCatalogue, type PrintingRecord, type SetRecord } from "./writer.mjs";
import { Universe } from "./universe";

export const SETS: SetRecord[] = [
  { code: "lea", name: "Limited Edition Alpha", type: "core", released: "1993-08-05" },
  { code: "ice", name: "Ice Age", type: "expansion", released: "1995-06-01" },
  { code: "m10", name: "Magic 2010", type: "core", released: "2009-07-17" },
  { code: "tkhm", name: "Kaldheim Tokens", type: "token", released: "2021-02-05" },
  { code: "khm", name: "Kaldheim", type: "expansion", released: "2021-02-05" },
];

// Ids: the printing's number in the last two hex digits.
export const id = (n: number) => `00000000-0000-4000-8000-0000000000${n.toString(16).padStart(2, "0")}`;

export const PRINTINGS: PrintingRecord[] = [
  { id: id(1), name: "Lightning Bolt", set: "lea", oracle: "bolt", colorIdentity: "R", types: ["instant"], rarity: "common", cmc: 1, popularity: 60000, price: 400, formats: ["legacy", "vintage", "modern"], artist: "Christopher Rush" },
  { id: id(2), name: "Lightning Bolt", set: "m10", oracle: "bolt", colorIdentity: "R", types: ["instant"], rarity: "common", cmc: 1, popularity: 65000, price: 2, flags: ["reprint"], formats: ["legacy", "modern"], artist: "Christopher Moeller" },
  { id: id(3), name: "Bolt Bend", set: "khm", oracle: "bend", colorIdentity: "R", types: ["instant"], rarity: "uncommon", cmc: 4, popularity: 1000, price: 0.1, formats: ["standard", "pioneer"] },
  { id: id(4), name: "Thunderbolt", set: "ice", oracle: "thunderbolt", colorIdentity: "R", types: ["instant"], rarity: "common", cmc: 2, popularity: 500 },
  { id: id(5), name: "Fire // Ice", set: "m10", oracle: "fire-ice", colorIdentity: "UR", colors: "UR", types: ["instant"], rarity: "uncommon", cmc: 4, popularity: 9000, flags: ["multiface"] },
  { id: id(6), name: "Counterspell", set: "lea", oracle: "counterspell", colorIdentity: "U", types: ["instant"], rarity: "uncommon", cmc: 2, popularity: 40000 },
  { id: id(7), name: "Sol Ring", set: "lea", oracle: "sol", colorIdentity: "", types: ["artifact"], rarity: "uncommon", cmc: 1, popularity: 50000, price: 1000, flags: ["reserved"] },
  { id: id(8), name: "Shivan Dragon", set: "lea", oracle: "shivan", colorIdentity: "R", types: ["creature"], rarity: "rare", cmc: 6, popularity: 20000 },
  { id: id(9), name: "Ulamog, the Infinite Gyre", set: "m10", oracle: "ulamog", colorIdentity: "", types: ["creature", "legendary"], rarity: "mythic", cmc: 11, popularity: 8000 },
  { id: id(10), name: "Treasure", set: "tkhm", oracle: "treasure-a", colorIdentity: "", types: ["artifact", "token"], rarity: "common", cmc: 0 },
  { id: id(11), name: "Treasure", set: "tkhm", oracle: "treasure-b", colorIdentity: "", types: ["artifact", "token"], rarity: "common", cmc: 0 },
  { id: id(12), name: "Island", set: "khm", oracle: "island", colorIdentity: "U", types: ["land", "basic"], rarity: "common", cmc: 0, popularity: 100 },
  { id: id(13), name: "Draco", set: "ice", oracle: "draco", colorIdentity: "", types: ["creature", "artifact"], rarity: "rare", cmc: 16, popularity: 300 },
  { id: id(14), name: "Alchemy Bolt", set: "khm", oracle: "alchemy-bolt", colorIdentity: "RG", colors: "RG", types: ["instant"], rarity: "rare", cmc: null, popularity: 10, flags: ["digital"], formats: ["alchemy"] },
];

export function tinyCatalogue(printings: PrintingRecord[] = PRINTINGS, sets: SetRecord[] = SETS) {
  return buildCatalogue({ generatedAt: "2026-12-01T00:00:00Z", source: "test cards", sets, printings });
}

export function tinyUniverse(printings?: PrintingRecord[]): Universe {
  const { meta, bin } = tinyCatalogue(printings);
  return new Universe(meta, bin);
}
