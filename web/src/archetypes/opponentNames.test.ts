// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import { arenaCardFacts } from "../pages/deckDetail/cardFactsSource";
import { youVsOpponents } from "../pages/matchups/dailyPanels";
import { matchupsCounts, personalRows, rowMatchesTag } from "../pages/matchups/matchupsModel";
import { opponentContext } from "../pages/opponentContext";
import { aMatch, aStatus } from "../testing/matches";
import { FIELD_META, SEEN, fieldResolver } from "../testing/opponentField";
import { SeededRandom } from "../testing/random";
import { setupSteps } from "../tracker/health";
import { MATCHUP_NOTES_KEY, taggedOpponentCount } from "../tracker/localTables";
import { slugTitle } from "../tracker/slug";
import type { TrackedMatch } from "../tracker/types";
import { anyMatchupCounted, namedOpponent, opponentName } from "./opponentNames";

beforeEach(() => localStorage.clear());

const context = () => opponentContext(FIELD_META, "bo1", { resolve: fieldResolver });

describe("the one reading of an opponent", () => {
  it.each<[string, keyof typeof SEEN, string, Record<string, unknown> | undefined]>([
    ["the whole of a list", "azorius", "Ladder", { archetype: "Azorius Control", slug: "standard-azorius-control", deckId: "std-azorius", basis: "list", guess: false }],
    ["one card of a list", "fewAzorius", "Ladder", { archetype: "Azorius Control", slug: "standard-azorius-control", deckId: "std-azorius", basis: "list", guess: true }],
    ["a list of another format", "azorius", "Explorer_Ladder", undefined],
    ["cheap blue and red creatures", "izzet", "Ladder", { archetype: "Izzet Aggro", slug: "standard-izzet-aggro", deckId: "", basis: "colours", guess: true }],
    ["the same in Pioneer", "izzet", "Explorer_Ladder", { archetype: "Izzet Aggro", slug: "pioneer-izzet-aggro", deckId: "", basis: "colours", guess: true }],
    ["an event of no known format, in the featured one", "naya", "Weekend_Cube", { archetype: "Naya Aggro", slug: "standard-naya-aggro", deckId: "", basis: "colours", guess: true }],
    ["a format Matchups does not cover, by colours and without a slug", "naya", "Historic_Ladder", { archetype: "Naya Aggro", slug: null, deckId: "", basis: "colours", guess: true }],
    ["two cards of no list", "nothing", "Ladder", undefined],
  ])("%s", (_name, seen, eventId, want) => {
    expect(opponentName(aMatch({ eventId, opponentSeen: SEEN[seen] }), context())).toEqual(want);
  });

  it.each([
    ["Ladder", "standard-mono-red-aggro"],
    ["Historic_Ladder", null],
  ])("takes the player's own tag first, whatever was seen (%s)", (eventId, slug) => {
    localStorage.setItem(MATCHUP_NOTES_KEY, JSON.stringify({ "rival#1": { tag: "Mono-Red Aggro" } }));
    expect(opponentName(aMatch({ eventId, opponentName: " Rival#1 ", opponentSeen: SEEN.azorius }), context())).toEqual({
      archetype: "Mono-Red Aggro",
      slug,
      deckId: "",
      basis: "tag",
      guess: false,
    });
  });

  it("names no Standard opponent while no meta list is known, and a Historic one by its colours still", () => {
    const bare = opponentContext(null, "bo1", { resolve: fieldResolver });
    expect(opponentName(aMatch({ eventId: "Ladder", opponentSeen: SEEN.izzet }), bare)).toBeUndefined();
    expect(opponentName(aMatch({ eventId: "Historic_Ladder", opponentSeen: SEEN.izzet }), bare)?.archetype).toBe("Izzet Aggro");
  });

  it("gives Matchups something to count only for a match under a slug", () => {
    const ctx = context();
    expect(anyMatchupCounted([aMatch({ opponentSeen: SEEN.nothing }), aMatch({ eventId: "Historic_Ladder", opponentSeen: SEEN.izzet })], ctx)).toBe(false);
    expect(anyMatchupCounted([aMatch({ opponentSeen: SEEN.nothing }), aMatch({ opponentSeen: SEEN.izzet })], ctx)).toBe(true);
  });
});

// Histories of every shape, in every order: what My Stats names, what Matchups counts and how, what the
// Decks page's "You vs opponents" shows, and whether the checklist ticks "Matchups started" are one
// answer.
describe("every page gives one answer", () => {
  const EVENTS = ["Ladder", "Traditional_Ladder", "Explorer_Ladder", "Historic_Ladder", "Weekend_Cube"];
  const KINDS = [...(Object.keys(SEEN) as (keyof typeof SEEN)[]), "none"] as const;
  const RESULTS = ["win", "loss", "draw", "unknown"];

  function history(random: SeededRandom): TrackedMatch[] {
    const n = random.int(0, 12);
    return Array.from({ length: n }, (_, i) => {
      const kind = random.pick(KINDS);
      return aMatch({
        endedAt: 1_000_000 + i * 60_000,
        eventId: random.pick(EVENTS),
        result: random.pick(RESULTS),
        opponentName: `Opp#${random.int(1, 5)}`,
        opponentSeen: kind === "none" ? (random.chance(0.5) ? [] : undefined) : SEEN[kind],
      });
    });
  }

  const shuffled = (list: readonly TrackedMatch[], random: SeededRandom) => {
    const out = [...list];
    for (let i = out.length - 1; i > 0; i -= 1) {
      const j = random.int(0, i);
      [out[i], out[j]] = [out[j], out[i]];
    }
    return out;
  };

  it("for 300 seeded histories and their shuffles", () => {
    const std = FIELD_META.formats.find((f) => f.id === "standard")!;
    for (let seed = 1; seed <= 300; seed += 1) {
      const random = new SeededRandom(seed);
      localStorage.clear();
      if (random.chance(0.3)) localStorage.setItem(MATCHUP_NOTES_KEY, JSON.stringify({ "opp#1": { tag: random.pick(["Izzet Aggro", "Mono-Red Aggro", "Azorius Control"]) } }));
      const matches = history(random);
      const where = `seed ${seed}`;
      const ctx = context();
      const facts = arenaCardFacts(() => ({ meta: FIELD_META, mode: "bo1" }), fieldResolver);
      const rows = personalRows(matches, ctx);
      const counts = matchupsCounts(matches, rows);

      // My Stats names each match as Matchups reads it, and its link opens that match's row.
      let counted = 0;
      let guessed = 0;
      for (const m of matches) {
        const shown = facts.opponentName(m);
        expect(shown ?? undefined, where).toEqual(namedOpponent(m, ctx));
        if (!shown?.slug) continue;
        counted += 1;
        if (shown.guess) guessed += 1;
        expect(rows.filter((r) => rowMatchesTag(r, shown.slug!)).map((r) => r.slug), where).toEqual([shown.slug]);
      }
      expect([counts.identified, counts.guessed], where).toEqual([counted, guessed]);

      // The Decks page's panel: the Standard rows of Matchups over the decided matches, guesses alike.
      const decided = matches.filter((m) => (m.result === "win" || m.result === "loss") && ctx.formatOf(m) === "standard");
      const panel = youVsOpponents(matches, FIELD_META, std, ctx).rows.map((r) => [r.archetype, r.wins, r.losses, r.guessed]);
      const expected = personalRows(decided, ctx).map((r) => [slugTitle(r.slug), r.wins, r.losses, r.guessed]);
      expect(new Set(panel.map((r) => JSON.stringify(r))), where).toEqual(new Set(expected.map((r) => JSON.stringify(r))));

      // The checklist's step ticks exactly when Matchups shows a row.
      const step = setupSteps(aStatus(), matches.length, taggedOpponentCount(), anyMatchupCounted(matches, ctx)).find((s) => s.id === "tag")!;
      expect(step.done, where).toBe(counts.identified > 0 || taggedOpponentCount() > 0);

      // The order the matches come in changes no count.
      const again = personalRows(shuffled(matches, random), context());
      const key = (list: typeof rows) => list.map((r) => `${r.slug} ${r.wins}-${r.losses}/${r.games} ${r.guessed}`).sort();
      expect(key(again), where).toEqual(key(rows));
    }
  });
});
