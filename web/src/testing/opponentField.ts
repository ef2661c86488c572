// Opponents for the tests of how the pages name them: a meta feed with two Standard lists and one
// Pioneer list, and the cards opponents showed, each set giving one kind of reading.
import { card, FIELD_CARDS } from "../archetypes/fixtures.test-helpers";
import type { SeenCard } from "../archetypes/seenCards";
import type { MetaBundle } from "../meta/bundleTypes";
import { paletteBundle } from "./paletteBundle";

export const FIELD_META: MetaBundle = paletteBundle({
  "std-azorius": { name: "Azorius Control", format: "standard", mode: "bo1", main: [[4, "Azure Seer"], [4, "Dawn Ward"], [4, "Tide Ledger"]] },
  "std-rakdos": { name: "Rakdos Midrange", format: "standard", mode: "bo1", main: [[4, "Gravecaller"], [4, "Night Pact"]] },
  "pio-rakdos": { name: "Rakdos Sacrifice", format: "pioneer", mode: "bo1", main: [[4, "Gravecaller"], [4, "Bone Rite"]] },
});

// The records tests' cards (the Azorius and Rakdos lists' among them), and cheap creatures of no list.
export const FIELD_SEEN_CARDS: Record<number, SeenCard> = {
  ...FIELD_CARDS,
  // Cheap creatures no list holds: blue and red, then green, white and red.
  40: card("Spark Pup", "{R}", "Creature — Elemental Dog", ["R"]),
  41: card("Tide Imp", "{U}", "Creature — Faerie", ["U"]),
  42: card("Surge Runner", "{1}{R}", "Creature — Human Warrior", ["R"]),
  43: card("Mist Scout", "{1}{U}", "Creature — Merfolk Scout", ["U"]),
  50: card("Grove Pup", "{G}", "Creature — Wolf", ["G"]),
  51: card("Dawn Squire", "{W}", "Creature — Human Soldier", ["W"]),
  52: card("Cinder Scout", "{1}{R}", "Creature — Goblin Scout", ["R"]),
  53: card("Moss Runner", "{1}{G}", "Creature — Elf", ["G"]),
};

// The seen cards of each kind of reading.
export const SEEN = {
  // The three cards of the Azorius list: a sure read of it.
  azorius: [10, 11, 12, 10],
  // One card of that list alone: the list, but only as a guess.
  fewAzorius: [10],
  // Four cheap blue and red creatures of no list: Izzet Aggro by colours and curve.
  izzet: [40, 41, 42, 43],
  // Green, white and red ones: Naya Aggro.
  naya: [50, 51, 52, 53],
  // Two cards of no list, too few for the colours to name a deck: nothing.
  nothing: [50, 53],
};

export const fieldResolver = (id: number): SeenCard | null => FIELD_SEEN_CARDS[id] ?? null;
