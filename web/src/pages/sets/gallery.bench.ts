// One filter or sort change of a gallery of 1,000 cards: what the grid shows next.
// Run with `npx vitest bench --run src/pages/sets`.
import { bench, describe } from "vitest";
import { utcDateOf } from "../../meta/calendar";
import { readSetsBundle } from "../../meta/setsReader";
import { buildSetsFixture } from "../../testing/setsFixture";
import { chooseColour, filterCards, freshList, galleryCounts, NO_COLOURS, startingFilter, type GalleryFilter } from "./galleryModel";

const bundle = readSetsBundle(buildSetsFixture({ today: "2026-10-11", preset: "large" }).bundle)!;
const cards = bundle.sets.flatMap((s) => s.cards ?? []).slice(0, 1_000);
const newIds = new Set(cards.filter((_, i) => i % 7 === 0).map((c) => c.scryfallId!));
const today = utcDateOf(Date.UTC(2026, 9, 11, 12));
const base = startingFilter({ status: "spoiling" }, false);
const changes: GalleryFilter[] = [
  { ...base, rarity: "rare" },
  { ...base, colours: chooseColour(chooseColour(NO_COLOURS, "W"), "G") },
  { ...base, colours: chooseColour(NO_COLOURS, "multi"), sort: "name" },
  { ...base, query: "draw a card", sort: "cmc" },
  { ...base, type: "creature", sort: "rarity" },
  { ...base, date: "last3", newOnly: true },
  { ...base, sort: "newest" },
];

describe(`a gallery of ${cards.length} cards`, () => {
  let i = 0;
  bench("a filter or sort change", () => {
    const filter = changes[i++ % changes.length]!;
    filterCards(cards, filter, newIds, today);
    freshList([], filter, today);
  });
  bench("the chip counts", () => {
    galleryCounts(cards);
  });
});
