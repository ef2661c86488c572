// The Format Hub's joins over a busy day's feed: the user's decks at risk from a long match history,
// and a ban's meta listings on an index already built. Run with `npx vitest bench --run src/pages/formats/formatHub.bench.ts`.
import { bench, describe } from "vitest";
import { metaCardIndex, metaListingsForCard } from "../../meta/cardIndex";
import { fixtureBundle, fixtureSets } from "../../testing/metaPages";
import { generatedHistory } from "../../testing/matches";
import { buildSiteFixture, LARGE_SITE_PRESET } from "../../testing/siteFixture";
import { arsenalAtRisk, rotationRoster, standardBoard } from "./formatHubModel";

const fixture = buildSiteFixture(LARGE_SITE_PRESET);
const meta = fixtureBundle(fixture);
const rotation = fixtureSets(fixture).formats!.standard!.rotation!;
const board = standardBoard(meta, "bo1");
// The generated decks play under the names of the board's decks, so every group joins one.
const matches = generatedHistory(50_000).map((m, i) => ({ ...m, deckName: board[i % board.length]!.name }));
const bans = fixtureSets(fixture).formats!.standard!.bans!.map((b) => b.name);

describe(`the user's decks at risk (${matches.length} matches, ${board.length} board decks)`, () => {
  bench("arsenalAtRisk", () => {
    arsenalAtRisk(matches, board, rotation);
  });
  bench("rotationRoster", () => {
    rotationRoster(board, rotation);
  });
});

// The index itself is built once per feed object (its cost is in src/meta/cardIndex.bench.ts).
metaCardIndex(meta);

describe(`meta listings of a ban (${Object.keys(meta.decks).length} decks)`, () => {
  bench("a shift-click on a card of the board and on one off it", () => {
    metaListingsForCard(meta, bans[0]!);
    metaListingsForCard(meta, "A Card Nobody Plays");
  });
});
