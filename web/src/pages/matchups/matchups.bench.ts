// The Matchups page's model over a long history against a meta of 100 decks: with every match's
// opponent already named for the context (what a filter change or a community answer recomputes),
// and the first naming of them all.
import { bench, describe } from "vitest";
import { mainArchetype, type SlugContext } from "../../archetypes/matchSlugs";
import { metaFormatOr } from "../../meta/eventFormat";
import { generatedHistory } from "../../testing/matches";
import type { SeenCard } from "../../archetypes";
import { combinedRows, communityLines, matchupsCounts, personalRows, readRollupRows } from "./matchupsModel";

const history = generatedHistory(50_000);
const LETTERS = ["W", "U", "B", "R", "G"];
const cards = new Map<number, SeenCard>();
for (let i = 0; i < 200; i++) cards.set(80_000 + i, { name: `Card ${i}`, manaCost: `{1}{${LETTERS[i % 5]}}`, typeLine: "Creature — Elf", isLand: false, colorIdentity: [LETTERS[i % 5]] });
const candidates = Array.from({ length: 100 }, (_, d) => ({
  id: `deck-${d}`,
  name: `Meta Deck ${d}`,
  archetype: `Meta Deck ${d}`,
  format: d % 2 ? "pioneer" : "standard",
  colors: [LETTERS[d % 5]],
  mainboard: Array.from({ length: 8 }, (_, k) => ({ name: `Card ${(d * 3 + k) % 200}`, count: 4 })),
  sideboard: [],
  keyCards: [`Card ${(d * 3) % 200}`],
}));
const context = (): SlugContext => ({
  formatOf: (m) => metaFormatOr(m.eventId, "standard"),
  tags: new Map([["opponent 7", "Mono-Red Aggro"]]),
  resolve: (id) => cards.get(id) ?? null,
  candidates,
});
const warm = context();
personalRows(history, warm);
const rollup = readRollupRows(Array.from({ length: 2000 }, (_, i) => ({ format: "standard", best_of: 1, a_archetype: `standard-meta-deck-${i % 50}`, b_archetype: `standard-meta-deck-${(i * 7) % 50}`, games: 40, a_wins: 21, contributors: 3 })));

function model(ctx: SlugContext) {
  const personal = personalRows(history, ctx);
  matchupsCounts(history, personal);
  const main = mainArchetype(history, ctx) ?? "standard-meta-deck-2";
  return combinedRows(personal, communityLines(rollup, main).shown);
}

describe("Matchups over 50,000 matches, 100 meta decks", () => {
  bench("page model, opponents already named", () => {
    model(warm);
  });
  bench("page model, naming every opponent", () => {
    model(context());
  }, { iterations: 3 });
});
