// The player's record against each inferred opponent archetype: wins, losses, form and, for the deck
// analytics, game 1 against games after sideboarding and play against draw.
import { inferArchetype, inferArchetypeForFormat, type InferOptions } from "./infer";
import type { CardResolver } from "./seenCards";
import { addGame, emptyAccumulator, isDecidedGame, type Accumulator } from "../tracker/records";
import type { TrackedMatch } from "../tracker/types";

export type { Accumulator };

export interface RecordOptions extends Omit<InferOptions, "basicLandTypes"> {
  formWindow?: number;
  // The format each match is named in: "standard" or "pioneer" for its own lists, anything else
  // (another known format, none) for the fallback alone. Without it every candidate is used.
  formatOf?: (match: TrackedMatch) => string | null | undefined;
  // The name of each match's opponent as the pages read it; when given, it is used instead of an
  // inference of the records' own (and the other options of inference are not read).
  nameOf?: (match: TrackedMatch) => MatchName | null | undefined;
}

// An opponent's name for the records: the archetype, the meta deck it came from ("" for none),
// whether it is a guess, and the key its match is counted under (its archetype when none is given):
// two spellings of one archetype under one key are one row, named as its first match names it.
export interface MatchName {
  archetype: string;
  deckId: string;
  guess?: boolean;
  key?: string;
}

export interface ArchetypeRecord {
  archetype: string;
  deckId: string;
  wins: number;
  losses: number;
  games: number;
  winrate: number;
  sample: number;
  form: string;
  // Of the games, those whose opponent was named by a guess.
  guessed: number;
}

export interface ArchetypeSplit {
  archetype: string;
  deckId: string;
  wins: number;
  losses: number;
  rate: number | null;
  g1: Accumulator;
  post: Accumulator;
  play: Accumulator;
  draw: Accumulator;
  form: string;
  // Of the decided matches, those whose opponent was named by a guess.
  guessed: number;
}

export const DEFAULT_FORM_WINDOW = 5;

interface Group<T> {
  archetype: string;
  deckId: string;
  results: string[];
  guessed: number;
  extra: T;
}

type NamedMatch = { match: TrackedMatch; archetype: string; key: string; deckId: string; guess: boolean };

// The decided matches oldest first, each with its inferred archetype.
function inferredMatches(
  matches: readonly TrackedMatch[],
  resolve: CardResolver,
  candidates: readonly unknown[],
  options: RecordOptions,
): NamedMatch[] {
  const decided = (Array.isArray(matches) ? matches : []).filter(
    (m) => !!m && typeof m === "object" && (m.result === "win" || m.result === "loss"),
  );
  const ordered = decided
    .map((match, index) => ({ match, index, at: typeof match.endedAt === "number" ? match.endedAt : 0 }))
    .sort((a, b) => a.at - b.at || a.index - b.index);
  const out: NamedMatch[] = [];
  for (const { match } of ordered) {
    if (options.nameOf) {
      const name = options.nameOf(match);
      if (name) out.push({ match, archetype: name.archetype, key: name.key ?? name.archetype, deckId: name.deckId, guess: name.guess === true });
      continue;
    }
    const inferOptions = { ...options, basicLandTypes: match.opponentBasics };
    const guess = options.formatOf
      ? inferArchetypeForFormat(match.opponentSeen, resolve, candidates, options.formatOf(match), inferOptions)
      : inferArchetype(match.opponentSeen, resolve, candidates, inferOptions);
    if (guess) out.push({ match, archetype: guess.archetype, key: guess.archetype, deckId: guess.deckId, guess: false });
  }
  return out;
}

function grouped<T>(
  inferred: ReturnType<typeof inferredMatches>,
  start: () => T,
  add: (extra: T, match: TrackedMatch) => void,
): Group<T>[] {
  const groups = new Map<string, Group<T>>();
  for (const { match, archetype, key, deckId, guess } of inferred) {
    let group = groups.get(key);
    if (!group) groups.set(key, (group = { archetype, deckId, results: [], guessed: 0, extra: start() }));
    // A name read by colours (or a tag) has no deck; a later list read of the same name gives it one.
    else if (group.deckId === "") group.deckId = deckId;
    group.results.push(match.result === "win" ? "W" : "L");
    if (guess) group.guessed += 1;
    add(group.extra, match);
  }
  return [...groups.values()];
}

function windowOf(options: RecordOptions): number {
  const w = options.formWindow;
  return typeof w === "number" && Number.isInteger(w) && w >= 0 ? w : DEFAULT_FORM_WINDOW;
}

const formOf = (results: string[], window: number) => (window === 0 ? "" : results.slice(-window).join(""));

// The player's record per inferred opponent archetype over the matches that ended in a win or a loss,
// groups of at least `minGames` games, most games first, then the better win rate, then by name.
export function archetypeRecords(
  matches: readonly TrackedMatch[],
  resolve: CardResolver,
  candidates: readonly unknown[],
  options: RecordOptions & { minGames?: number } = {},
): ArchetypeRecord[] {
  const minGames = typeof options.minGames === "number" ? options.minGames : 0;
  const window = windowOf(options);
  const rows = grouped(inferredMatches(matches, resolve, candidates, options), () => null, () => {}).map((g) => {
    const wins = g.results.filter((r) => r === "W").length;
    const games = g.results.length;
    return {
      archetype: g.archetype,
      deckId: g.deckId,
      wins,
      losses: games - wins,
      games,
      winrate: games > 0 ? wins / games : 0,
      sample: games,
      form: formOf(g.results, window),
      guessed: g.guessed,
    };
  });
  return rows
    .filter((r) => r.games >= minGames)
    .sort((a, b) => b.games - a.games || b.winrate - a.winrate || a.archetype.localeCompare(b.archetype));
}

// Per inferred opponent archetype: the match record, game 1 against later games and play against
// draw over every decided game; most decided matches first, then the better rate, then by name. Empty
// without candidates, unless the names come with `nameOf`.
export function archetypeSplits(
  matches: readonly TrackedMatch[],
  resolve: CardResolver,
  candidates: readonly unknown[],
  options: RecordOptions = {},
): ArchetypeSplit[] {
  if (!options.nameOf && (!Array.isArray(candidates) || candidates.length === 0)) return [];
  const window = windowOf(options);
  const start = () => ({ g1: emptyAccumulator(), post: emptyAccumulator(), play: emptyAccumulator(), draw: emptyAccumulator() });
  const add = (acc: ReturnType<typeof start>, match: TrackedMatch) => {
    const games = Array.isArray(match.games) ? match.games : [];
    games.forEach((game, index) => {
      if (!game || !isDecidedGame(match, game)) return;
      const won = game.winningTeamId === match.myTeamId;
      addGame(index === 0 ? acc.g1 : acc.post, won);
      if (game.onPlay === true) addGame(acc.play, won);
      else if (game.onPlay === false) addGame(acc.draw, won);
    });
  };
  const rows = grouped(inferredMatches(matches, resolve, candidates, options), start, add).map((g) => {
    const wins = g.results.filter((r) => r === "W").length;
    const losses = g.results.length - wins;
    return {
      archetype: g.archetype,
      deckId: g.deckId,
      wins,
      losses,
      rate: wins + losses > 0 ? wins / (wins + losses) : null,
      ...g.extra,
      form: formOf(g.results, window),
      guessed: g.guessed,
    };
  });
  return rows.sort(
    (a, b) =>
      b.wins + b.losses - (a.wins + a.losses) || (b.rate ?? 0) - (a.rate ?? 0) || a.archetype.localeCompare(b.archetype),
  );
}

// Every opponent card id seen in the matches, each once: what pages warm the card cache with before
// inferring.
export function seenCardIds(matches: readonly TrackedMatch[]): number[] {
  const ids = new Set<number>();
  for (const match of Array.isArray(matches) ? matches : []) {
    for (const id of Array.isArray(match?.opponentSeen) ? match.opponentSeen : []) if (typeof id === "number") ids.add(id);
  }
  return [...ids];
}
