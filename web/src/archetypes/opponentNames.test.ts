// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import { arenaCardFacts } from "../pages/deckDetail/cardFactsSource";
import { createTrackedRecordSource } from "../pages/deckDetail/recordSource";
import { matchesOfFormat, youVsOpponents } from "../pages/matchups/dailyPanels";
import { findRowForArchetype, matchupsCounts, personalRows, rowMatchesTag } from "../pages/matchups/matchupsModel";
import { opponentContext } from "./opponentContext";
import { coachNotes } from "../pages/session/coach";
import { deckKey } from "../tracker/records";
import { aMatch, aStatus } from "../testing/matches";
import type { ArenaMetaCache } from "../cards/arena/arenaMeta";
import { readHistory } from "../companion/liveMatch";
import { metaGuessSeam } from "../companion/services";
import { META_LAST_GOOD_KEY } from "../meta/metaKeys";
import { FIELD_META, SEEN, fieldResolver } from "../testing/opponentField";
import { SeededRandom } from "../testing/random";
import { setupSteps } from "../tracker/health";
import { MATCHUP_NOTES_KEY, taggedOpponentCount } from "../tracker/localTables";
import { slugTitle } from "../tracker/slug";
import type { TrackedMatch } from "../tracker/types";
import { anyMatchupCounted, namedOpponent, opponentName, opponentSplits } from "./opponentNames";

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
// Decks page's "You vs opponents" shows, the record chips of its boards and of a deck's page, the
// coach's note on the field's first deck, a deck's detail and its splits per opponent, the overlay's
// record against an opponent on the deck in play, and whether the checklist ticks "Matchups started"
// are one answer.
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
        deckId: random.pick(["d1", "d2"]),
        opponentSeen: kind === "none" ? (random.chance(0.5) ? [] : undefined) : SEEN[kind],
      });
    });
  }

  // The overlay's services, reading the seen cards as the tests' card cache names them.
  const overlaySeam = metaGuessSeam({ peekSeenCard: fieldResolver } as unknown as ArenaMetaCache);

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
      localStorage.setItem(META_LAST_GOOD_KEY, JSON.stringify(FIELD_META));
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

      // The record chips of the boards and of a deck's page: each archetype's Matchups row, marked alike,
      // whatever the mode of the board that asks.
      const records = createTrackedRecordSource({ resolve: fieldResolver, warm: async () => {}, changed: () => {} });
      const state = { meta: FIELD_META, mode: "bo1" as const, trackerMatches: matches };
      for (const format of ["standard", "pioneer"]) {
        const board = personalRows(matchesOfFormat(matches, FIELD_META, format), ctx);
        for (const archetype of ["Azorius Control", "Rakdos Midrange", "Rakdos Sacrifice", "Izzet Aggro", "Naya Aggro", "Mono-Red Aggro"]) {
          const row = findRowForArchetype(board, format, archetype);
          const want = row ? { wins: row.wins, losses: row.losses, games: row.games, guessed: row.guessed } : null;
          for (const mode of ["bo1", "bo3"]) {
            expect(records(state, { formatId: format, mode, archetype }) ?? null, `${where}: ${format} ${archetype} on a ${mode} board`).toEqual(want);
          }
        }
      }

      // The coach's note on the field's first deck (Azorius Control): its Matchups row, marked alike.
      const field = coachNotes(matches, FIELD_META, "bo1", ctx).find((n) => n.id.startsWith("field-"));
      const azorius = findRowForArchetype(personalRows(matchesOfFormat(matches, FIELD_META, "standard"), ctx), "standard", "Azorius Control");
      const decidedVsFirst = azorius ? azorius.wins + azorius.losses : 0;
      const rate = decidedVsFirst > 0 ? azorius!.wins / decidedVsFirst : 0.5;
      const noted = matches.filter((m) => m.result === "win" || m.result === "loss").length >= 5 && decidedVsFirst >= 3 && (rate < 0.4 || rate >= 0.6);
      expect(!!field, `${where}: the coach's field note`).toBe(noted);
      if (field) {
        expect(field.detail, where).toContain(`${azorius!.wins}–${azorius!.losses}`);
        expect(field.guessed ?? null, where).toEqual(azorius!.guessed > 0 ? { guessed: azorius!.guessed, games: azorius!.games } : null);
      }

      // A deck's detail and the overlay on that deck (reading the history as the tracker hands it over):
      // a row per opponent as each match is named (its Matchups row where it has one), the decided
      // matches counted, the guesses marked.
      for (const deck of ["d1", "d2"]) {
        const own = matches.filter((m) => deckKey(m) === deck);
        const want = new Map<string, { archetype: string; wins: number; losses: number; guessed: number }>();
        for (const m of [...own].sort((a, b) => a.endedAt - b.endedAt)) {
          const name = namedOpponent(m, ctx);
          if (!name || (m.result !== "win" && m.result !== "loss")) continue;
          const key = name.slug ?? `name ${name.archetype}`;
          const row = want.get(key) ?? { archetype: name.archetype, wins: 0, losses: 0, guessed: 0 };
          if (m.result === "win") row.wins += 1;
          else row.losses += 1;
          if (name.guess) row.guessed += 1;
          want.set(key, row);
        }
        const splits = opponentSplits(own, ctx).map((r) => ({ archetype: r.archetype, wins: r.wins, losses: r.losses, guessed: r.guessed }));
        const sorted = (list: { archetype: string; wins: number; losses: number; guessed: number }[]) => list.map((r) => JSON.stringify(r)).sort();
        expect(sorted(splits), `${where}: deck ${deck}`).toEqual(sorted([...want.values()]));
        const overlay = overlaySeam.archetypeSplits(readHistory(own));
        const lines = overlay.map((r) => ({ archetype: r.archetype, wins: r.wins, losses: r.losses, guessed: r.guessed ?? 0 }));
        expect(sorted(lines), `${where}: the overlay on deck ${deck}`).toEqual(sorted([...want.values()]));
      }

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
