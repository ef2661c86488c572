// What the galaxy computes as it is used, on the generated sample (118,276 printings): the filter
// passes the interface's controls make (the default filter and a plain search are measured with the
// catalogue, data/universe.bench.ts), and each of the six layouts with the ranks they share.
// Run with `npx vitest bench --run src/galaxy/sky.bench.ts`.
import { bench, describe } from "vitest";
import { syntheticCatalogue } from "../../../tools/galaxy_data/synthetic.mjs";
import { LAYOUTS } from "./app/store";
import { defaultFilter, type CardFilter } from "./data/filter";
import { Universe } from "./data/universe";
import { layoutPositions } from "./scene/layouts";
import { computeRanks } from "./scene/ranks";

const { meta, bin } = syntheticCatalogue({ seed: 7, generatedAt: "2026-12-01T00:00:00.000Z" });
const universe = new Universe(meta, bin);
const mask = new Uint8Array(universe.count);
universe.search("a");

const filters: [string, Partial<CardFilter>][] = [
  ["two colours, exact, two types and a year range", { colors: new Set(["U", "R"]), colorMatch: "exact", types: new Set(["instant", "sorcery"]), years: [2003, 2020] }],
  ["the search's name query narrowing the sky", { query: "storm" }],
  ["a linked deck's 40 cards", { oracles: new Set(Array.from({ length: 40 }, (_, k) => k * 97)) }],
  ["every printing (tokens shown)", { hideTokens: false }],
];

describe(`filter over ${universe.count} printings`, () => {
  for (const [name, patch] of filters) {
    const filter = { ...defaultFilter(), ...patch };
    bench(name, () => {
      universe.applyFilter(filter, mask);
    });
  }
});

describe("layouts", () => {
  const ranks = computeRanks(universe);
  ranks.priceRank();
  bench("the shared ranks (release, year, set and price order)", () => {
    computeRanks(universe).priceRank();
  });
  for (const layout of LAYOUTS) {
    bench(layout, () => {
      layoutPositions(layout, universe, ranks);
    });
  }
});
