// Card records of a set of game card ids for a view, with whether the lookups are still running.
import { useEffect, useState } from "react";
import { resolveArenaCards, type ArenaCardRecord } from "../cards/arena";

export interface ResolvedCards {
  cards: ReadonlyMap<number, ArenaCardRecord>;
  // True until the lookups of the current ids ended (answered, not found or failed).
  resolving: boolean;
}

const EMPTY: ReadonlyMap<number, ArenaCardRecord> = new Map();

// Resolves the ids (with type lines) once per distinct list; a failed lookup ends as "not resolving"
// with whatever was known, so no view waits for ever.
export function useArenaCards(ids: readonly number[], resolve = resolveArenaCards): ResolvedCards {
  const key = [...new Set(ids)].sort((a, b) => a - b).join(",");
  const [state, setState] = useState<{ key: string; cards: ReadonlyMap<number, ArenaCardRecord>; done: boolean }>({ key: "", cards: EMPTY, done: true });
  useEffect(() => {
    if (key === "") {
      setState({ key, cards: EMPTY, done: true });
      return;
    }
    let alive = true;
    setState((s) => ({ key, cards: s.cards, done: false }));
    const asked = key.split(",").map(Number);
    resolve(asked, { full: true })
      .then((cards) => alive && setState({ key, cards, done: true }))
      .catch(() => alive && setState((s) => ({ key, cards: s.cards, done: true })));
    return () => {
      alive = false;
    };
  }, [key]);
  return { cards: state.cards, resolving: key !== "" && (state.key !== key || !state.done) };
}
