// Loading full caches at the start of a page life: 4,001 metadata entries and 6,000 card records.
import { bench, describe } from "vitest";
import { ARENA_CARDS_KEY, createArenaCardsCache } from "./arenaCards";
import { ARENA_META_KEY, createArenaMetaCache } from "./arenaMeta";
import type { CardStorage } from "./cardStorage";

const uuid = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;

const meta: Record<string, unknown> = {};
for (let id = 80_000; id < 84_001; id++) {
  meta[id] = {
    name: `Card number ${id}`,
    typeLine: "Legendary Creature — Human Wizard",
    isLand: false,
    scryfallId: uuid(id),
    artUrl: `https://cards.scryfall.io/art_crop/front/0/0/${uuid(id)}.jpg`,
    cmc: 3,
    manaCost: "{1}{U}{R}",
    colorIdentity: ["U", "R"],
  };
}
const records: Record<string, unknown> = {};
for (let id = 90_000; id < 96_000; id++) {
  records[id] = { name: `Card number ${id}`, scryfallId: uuid(id), typeLine: "Instant", manaCost: "{1}{U}", cmc: 2 };
}
const texts = new Map([
  [ARENA_META_KEY, JSON.stringify(meta)],
  [ARENA_CARDS_KEY, JSON.stringify(records)],
]);
const storage: CardStorage = { read: (key) => texts.get(key) ?? null, write: () => true };

describe("card caches", () => {
  bench(
    "load 4,001 metadata entries and 6,000 card records (goal: under 20 ms)",
    async () => {
      const metaCache = createArenaMetaCache({ storage, nameTable: async () => new Map() });
      const cardsCache = createArenaCardsCache({ storage, nameTable: async () => new Map() });
      if (!metaCache.peekSeenCard(80_000)) throw new Error("metadata cache not loaded");
      if (!(await cardsCache.resolveArenaCards([90_000])).has(95_999)) throw new Error("record cache not loaded");
    },
    { iterations: 30, warmupIterations: 5 },
  );
});
