// Card records of a set of game card ids for a view, with whether the lookups are still running and
// whether the card service was out.
import { useEffect, useState } from "react";
import { lookupArenaCards, peekArenaCards, type ArenaCardRecord, type ArenaCardsLookup } from "../cards/arena";

export interface ResolvedCards {
  cards: ReadonlyMap<number, ArenaCardRecord>;
  // True until the lookups of the current ids ended (answered, not found or failed).
  resolving: boolean;
  // The lookups ended early because the card service could not be reached or kept limiting the pace.
  unavailable: boolean;
}

export interface CardLookups {
  lookup(ids: readonly number[], options: { full: boolean }): Promise<ArenaCardsLookup>;
  peek(ids: readonly number[]): ReadonlyMap<number, ArenaCardRecord>;
}

const PAGE_LOOKUPS: CardLookups = { lookup: lookupArenaCards, peek: peekArenaCards };

interface State {
  key: string;
  cards: ReadonlyMap<number, ArenaCardRecord>;
  done: boolean;
  unavailable: boolean;
}

const idsOf = (key: string) => (key === "" ? [] : key.split(",").map(Number));

// Resolves the ids (with type lines) once per distinct list. Names already cached show at once; a
// failed lookup ends as "not resolving" with whatever was known, so no view waits for ever.
export function useArenaCards(ids: readonly number[], lookups: CardLookups = PAGE_LOOKUPS): ResolvedCards {
  const key = [...new Set(ids)].sort((a, b) => a - b).join(",");
  const [state, setState] = useState<State>(() => ({ key, cards: lookups.peek(idsOf(key)), done: key === "", unavailable: false }));
  useEffect(() => {
    if (key === "") {
      setState({ key, cards: new Map(), done: true, unavailable: false });
      return;
    }
    let alive = true;
    const asked = idsOf(key);
    setState((s) => (s.key === key ? { ...s, done: false } : { key, cards: lookups.peek(asked), done: false, unavailable: false }));
    lookups
      .lookup(asked, { full: true })
      .then((answer) => alive && setState({ key, cards: answer.records, done: true, unavailable: answer.unavailable }))
      .catch(() => alive && setState((s) => ({ key, cards: s.cards, done: true, unavailable: true })));
    return () => {
      alive = false;
    };
  }, [key]);
  // Between a change of ids and the effect, the cached names of the new ids already show.
  const cards = state.key === key ? state.cards : lookups.peek(idsOf(key));
  return { cards, resolving: key !== "" && (state.key !== key || !state.done), unavailable: state.key === key && state.unavailable };
}
