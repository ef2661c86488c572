// The catalogue at its real size (the generated sample): from the bytes to a checked Universe, and the
// first lookups that build the name index.
import { bench, describe } from "vitest";
import { syntheticCatalogue } from "../../../../tools/galaxy_data/synthetic.mjs";
import { defaultFilter } from "./filter";
import { Universe } from "./universe";

const { meta, bin } = syntheticCatalogue({ seed: 7, generatedAt: "2026-12-01T00:00:00.000Z" });
const metaText = JSON.stringify(meta);
const loaded = new Universe(JSON.parse(metaText), bin.slice());
const mask = new Uint8Array(loaded.count);
loaded.search("a");

describe("the star catalogue, 118,276 printings", () => {
  bench("header text and bytes to a checked Universe", () => {
    new Universe(JSON.parse(metaText), bin.slice());
  });
  bench("the default filter", () => {
    loaded.applyFilter(defaultFilter(), mask);
  });
  bench("a search", () => {
    loaded.search("storm");
  });
  bench("a new catalogue and its first search (name index built)", () => {
    new Universe(JSON.parse(metaText), bin.slice()).search("storm");
  });
});
