// The sets feed's work on a busy day's bundle (40 sets, six spoiling with 400 cards each, about 5 MB),
// and a gallery's filter or sort change over 1,000 cards.
// Run with `npx vitest bench --run src/sets/setsFeed.bench.ts src/pages/sets`.
import { bench, describe } from "vitest";
import { parseFeedText } from "../meta/feedBody";
import { readSetsBundle } from "../meta/setsReader";
import { buildSetsFixture } from "../testing/setsFixture";
import { banChanges, nextBanSnapshot } from "./banDiff";
import { cardSnapshotOf, compactSetsBundle, newCardsByCode } from "./newsModel";

const fixture = buildSetsFixture({ today: "2026-10-11", preset: "large", deckCards: [{ name: "Deck Card", scryfallId: "00000000-0000-4000-8000-000000000001" }] });
const text = fixture.files.get("/meta/sets.json")!;
const first = readSetsBundle(parseFeedText(text))!;
// What the user last saw: every card but the newest twenty of each set, and a ban list one card short.
const cardSnapshot = Object.fromEntries(Object.entries(cardSnapshotOf(first)).map(([code, ids]) => [code, ids.slice(20)]));
const banSnapshot = nextBanSnapshot({ ...first, formats: { ...first.formats, standard: { ...first.formats!.standard!, bans: first.formats!.standard!.bans!.slice(1) } } }, undefined);

describe(`a refresh's work on the large bundle (${(text.length / 1e6).toFixed(1)} MB, ${first.sets.length} sets)`, () => {
  bench("read, keep in compact form, new cards and ban changes", () => {
    const bundle = readSetsBundle(parseFeedText(text))!;
    JSON.stringify(compactSetsBundle(bundle));
    newCardsByCode(bundle, cardSnapshot);
    banChanges(bundle, banSnapshot);
  }, { time: 4000, iterations: 40, warmupIterations: 5 });
});
