// The signed-in user's saved decks for the deck views: one shared read per cache lifetime, dropped
// when sharing or a deck's public state changes, or another user signs in.
import { useEffect, useState } from "react";
import type { DeckLists } from "../tracker/cloudHistory";
import type { CloudDeck } from "./sync";

let cache: Promise<CloudDeck[]> | null = null;
let generation = 0;
const listeners = new Set<() => void>();

export function cloudDecksCached(): Promise<CloudDeck[]> {
  return (cache ??= import("./syncRunner").then((r) => r.cloudDecksNow()).catch(() => []));
}

export function clearCloudDeckCache(): void {
  cache = null;
  generation += 1;
  for (const listener of [...listeners]) listener();
}

export function deckListsOf(decks: readonly CloudDeck[]): Map<string, DeckLists> {
  return new Map(decks.map((d) => [d.deckHash, { main: d.main, side: d.side }]));
}

// Deck hash → the saved {main, side} lists; a view updates only once there is something to show.
export function useCloudDeckLists(): ReadonlyMap<string, DeckLists> {
  const [lists, setLists] = useState<ReadonlyMap<string, DeckLists>>(() => new Map());
  const [round, setRound] = useState(generation);
  useEffect(() => {
    const changed = () => setRound(generation);
    listeners.add(changed);
    return () => void listeners.delete(changed);
  }, []);
  useEffect(() => {
    let alive = true;
    void cloudDecksCached().then((decks) => {
      if (alive && decks.length > 0) setLists(deckListsOf(decks));
    });
    return () => {
      alive = false;
    };
  }, [round]);
  return lists;
}
