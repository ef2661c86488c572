// What the galaxy computes while it is used, on the full generated sample (118,276 printings): a
// filter pass, a search (first with the name index made, then with it in place), and each layout.
// Run with `npx vitest bench --run src/galaxy/sky.bench.ts` (the sample is made by the build in
// build/galaxy-sample, else generated here with seed 7).
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { bench, describe } from "vitest";
import { LAYOUTS } from "./app/store";
import { defaultFilter, type CardFilter } from "./data/filter";
import { Universe } from "./data/universe";
import { layoutPositions } from "./scene/layouts";
import { computeRanks } from "./scene/ranks";

function sampleDir(): string {
  const built = resolve(process.cwd(), "../build/galaxy-sample");
  if (existsSync(join(built, "universe.bin"))) return built;
  const dir = mkdtempSync(join(tmpdir(), "galaxy-sample-"));
  const made = spawnSync(process.execPath, [resolve(process.cwd(), "../tools/galaxy_data"), "synthetic", "--seed", "7", "--out", dir], { encoding: "utf8" });
  if (made.status !== 0) throw new Error(`the sample could not be made: ${made.stderr}`);
  return dir;
}

const dir = sampleDir();
const meta = JSON.parse(readFileSync(join(dir, "universe-meta.json"), "utf8"));
const bin = new Uint8Array(readFileSync(join(dir, "universe.bin")));
const universe = new Universe(meta, bin);
const mask = new Uint8Array(universe.count);

const filters: [string, Partial<CardFilter>][] = [
  ["the default filter", {}],
  ["two colours, exact, with types and a year range", { colors: new Set(["U", "R"]), colorMatch: "exact", types: new Set(["instant", "sorcery"]), years: [2003, 2020] }],
  ["a name query", { query: "dragon" }],
  ["a deck's 40 cards", { oracles: new Set(Array.from({ length: 40 }, (_, k) => k * 97)) }],
];

describe(`filter over ${universe.count} printings`, () => {
  for (const [name, patch] of filters) {
    const filter = { ...defaultFilter(), ...patch };
    bench(name, () => {
      universe.applyFilter(filter, mask);
    });
  }
});

describe("search", () => {
  const queries = ["bolt", "dr", "of the", "a", "zzzz", "serra angel"];
  let k = 0;
  bench("a query, the name index in place", () => {
    universe.search(queries[k++ % queries.length]!);
  });
  // The index's own cost is the difference of these two.
  bench("a new catalogue's first query (the name index made)", () => {
    new Universe(meta, bin).search("bolt");
  });
  bench("a new catalogue alone", () => {
    new Universe(meta, bin);
  });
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
