// The builds of a deck (one per deck hash) and the cards swapped between them.
import type { DeckLists } from "../../tracker/cloudHistory";
import type { TrackedMatch } from "../../tracker/types";

export interface Build {
  hash: string;
  matches: TrackedMatch[];
  firstAt: number;
  lastAt: number;
  main: number[] | null;
  side: number[] | null;
  fromCloud: boolean;
}

export interface CardChange {
  id: number;
  change: number;
}

// The builds in the order their hashes first appear, oldest first; matches without a hash belong to
// none. A build without stored lists takes them from the cloud deck lists by hash (marked restored).
export function deckBuilds(matches: readonly TrackedMatch[], cloud: ReadonlyMap<string, DeckLists> = new Map()): Build[] {
  const ordered = [...matches].sort((a, b) => a.startedAt - b.startedAt || a.endedAt - b.endedAt);
  const byHash = new Map<string, Build>();
  for (const m of ordered) {
    if (typeof m.deckHash !== "string" || m.deckHash === "") continue;
    let build = byHash.get(m.deckHash);
    if (!build) {
      build = { hash: m.deckHash, matches: [], firstAt: m.startedAt, lastAt: m.endedAt, main: null, side: null, fromCloud: false };
      byHash.set(m.deckHash, build);
    }
    build.matches.push(m);
    if (m.endedAt > build.lastAt) build.lastAt = m.endedAt;
    if (build.main === null && Array.isArray(m.deckMain)) {
      build.main = m.deckMain;
      build.side = m.deckSide ?? [];
    }
  }
  for (const build of byHash.values()) {
    if (build.main !== null) continue;
    const stored = cloud.get(build.hash);
    if (stored && Array.isArray(stored.main) && stored.main.length > 0) {
      build.main = stored.main;
      build.side = stored.side ?? [];
      build.fromCloud = true;
    }
  }
  return [...byHash.values()];
}

// The hash of the build the deck's newest match was played with: that build is the current one,
// wherever it stands in the order of first appearance.
export function currentBuildHash(matches: readonly TrackedMatch[]): string | null {
  let newest: TrackedMatch | null = null;
  for (const m of matches) {
    if (typeof m.deckHash !== "string" || m.deckHash === "") continue;
    if (!newest || m.endedAt > newest.endedAt || (m.endedAt === newest.endedAt && m.startedAt > newest.startedAt)) newest = m;
  }
  return newest?.deckHash ?? null;
}

// Per card id, the copies in the newer list minus those in the older; non-zero changes, largest first,
// then by id.
export function cardChanges(older: readonly number[], newer: readonly number[]): CardChange[] {
  const delta = new Map<number, number>();
  for (const id of newer) delta.set(id, (delta.get(id) ?? 0) + 1);
  for (const id of older) delta.set(id, (delta.get(id) ?? 0) - 1);
  return [...delta.entries()]
    .filter(([, change]) => change !== 0)
    .map(([id, change]) => ({ id, change }))
    .sort((a, b) => b.change - a.change || a.id - b.id);
}

// The ids the version history shows: every id of every build's lists.
export function buildCardIds(builds: readonly Build[]): number[] {
  const ids = new Set<number>();
  for (const b of builds) for (const id of [...(b.main ?? []), ...(b.side ?? [])]) ids.add(id);
  return [...ids];
}
