// Inference over a long history: 50,000 matches against 100 candidate decks, and the splits of one
// deck's 5,000 matches.
import { bench, describe } from "vitest";
import type { CandidateDeck } from "./candidates";
import { inferArchetype } from "./infer";
import { archetypeSplits } from "./records";
import { aMatch } from "../testing/matches";
import type { TrackedMatch } from "../tracker/types";
import type { SeenCard } from "./seenCards";

// A fixed pseudo-random sequence, so every run scores the same history.
function random(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const rand = random(42);
const LETTERS = ["W", "U", "B", "R", "G"];
const TYPES = ["Creature — Human", "Instant", "Sorcery", "Enchantment", "Artifact", "Planeswalker — Kaya"];

// 900 spell cards, 60 lands; ids from 70,000.
const cards = new Map<number, SeenCard>();
const spellIds: number[] = [];
const landIds: number[] = [];
for (let i = 0; i < 960; i++) {
  const id = 70_000 + i;
  const colour = LETTERS[i % 5];
  if (i < 900) {
    const mv = 1 + (i % 6);
    cards.set(id, {
      name: `Spell ${i}`,
      manaCost: `{${mv - 1}}{${colour}}`,
      typeLine: TYPES[i % TYPES.length],
      isLand: false,
      colorIdentity: [colour],
    });
    spellIds.push(id);
  } else {
    cards.set(id, { name: `Land ${i}`, manaCost: "", typeLine: "Land", isLand: true, colorIdentity: [colour, LETTERS[(i + 1) % 5]] });
    landIds.push(id);
  }
}
const resolve = (id: number) => cards.get(id) ?? null;

// 100 decks of two colours, 20 spells and 4 lands each, 3 key cards.
const deckCards: number[][] = [];
const candidates: CandidateDeck[] = [];
for (let d = 0; d < 100; d++) {
  const a = d % 5;
  const b = (d + 1 + (d % 3)) % 5;
  const pool = spellIds.filter((id) => {
    const letter = cards.get(id)!.colorIdentity![0];
    return letter === LETTERS[a] || letter === LETTERS[b];
  });
  const chosen = new Set<number>();
  while (chosen.size < 20) chosen.add(pool[Math.floor(rand() * pool.length)]);
  const lands = [landIds[(d * 3) % landIds.length], landIds[(d * 3 + 1) % landIds.length], landIds[(d * 7) % landIds.length], landIds[(d * 11) % landIds.length]];
  const ids = [...chosen];
  deckCards.push([...ids, ...lands]);
  candidates.push({
    id: `standard-bo3-deck-${d}`,
    name: `Deck ${d}`,
    archetype: `${["Azorius", "Dimir", "Rakdos", "Gruul", "Selesnya"][d % 5]} Plan ${d}`,
    format: "standard",
    colors: [LETTERS[a], LETTERS[b]],
    mainboard: [
      ...ids.map((id) => ({ name: cards.get(id)!.name, count: 3 })),
      ...lands.map((id) => ({ name: cards.get(id)!.name, count: 4, land: true })),
    ],
    sideboard: [],
    keyCards: ids.slice(0, 3).map((id) => cards.get(id)!.name),
  });
}

// A match's seen cards: 4 to 12 copies from one deck, now and then a card from anywhere.
function seenCards(): number[] {
  const own = deckCards[Math.floor(rand() * deckCards.length)];
  const count = 4 + Math.floor(rand() * 9);
  const seen: number[] = [];
  for (let i = 0; i < count; i++) {
    seen.push(rand() < 0.9 ? own[Math.floor(rand() * own.length)] : spellIds[Math.floor(rand() * spellIds.length)]);
  }
  return seen.sort((x, y) => x - y);
}

const histories: number[][] = Array.from({ length: 50_000 }, seenCards);

const deckMatches: TrackedMatch[] = Array.from({ length: 5000 }, (_, i) => aMatch({
  endedAt: 1_700_000_000_000 + i * 60_000,
  result: rand() < 0.55 ? "win" : "loss",
  myTeamId: 1,
  opponentSeen: histories[i],
  opponentBasics: rand() < 0.3 ? ["SubType_Island"] : [],
  games: [
    { winningTeamId: rand() < 0.5 ? 1 : 2, onPlay: rand() < 0.5 },
    { winningTeamId: rand() < 0.5 ? 1 : 2, onPlay: rand() < 0.5 },
  ],
}));

describe("archetype inference", () => {
  bench(
    "50,000 matches against 100 candidates (goal: under 1 s)",
    () => {
      for (const seen of histories) inferArchetype(seen, resolve, candidates, { minHits: 2, minConfidence: 0.3 });
    },
    { iterations: 5, warmupIterations: 1 },
  );

  bench(
    "archetype splits of a 5,000-match deck (goal: under 200 ms)",
    () => {
      archetypeSplits(deckMatches, resolve, candidates, { minHits: 2, minConfidence: 0.3 });
    },
    { iterations: 10, warmupIterations: 2 },
  );
});
