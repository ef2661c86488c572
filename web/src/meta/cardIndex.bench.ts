// The card index over a busy day's feed, and what one keystroke in the command palette searches.
// Run with `npx vitest bench --run src/meta/cardIndex.bench.ts`.
import { bench, describe } from "vitest";
import { paletteResults } from "../chrome/palette";
import { buildSiteFixture, LARGE_SITE_PRESET } from "../testing/siteFixture";
import { readValidMetaBundle } from "./bundleReader";
import type { MetaBundle } from "./bundleTypes";
import { metaCardIndex } from "./cardIndex";
import { parseFeedText } from "./feedBody";
import { normalizeMetaBundle } from "./metaModel";

const bundle = normalizeMetaBundle(readValidMetaBundle(parseFeedText(buildSiteFixture(LARGE_SITE_PRESET).files.get("/meta/latest.json")!))!);
const index = metaCardIndex(bundle);
const label = (key: string) => key.split(".").pop()!;
const decks = Object.keys(bundle.decks).length;

describe(`card index (${decks} decks, ${index.size} cards)`, () => {
  bench("build the index of a new feed object", () => {
    metaCardIndex({ ...bundle } as MetaBundle);
  });
});

describe(`one keystroke in the palette (${decks} decks, ${index.size} cards)`, () => {
  const queries = ["s", "sh", "she", "shock", "zz", "a very long query that matches nothing at all"];
  let i = 0;
  bench("cards, decks and pages for the next query", () => {
    paletteResults(index, bundle, queries[i++ % queries.length]!, label);
  });
});
