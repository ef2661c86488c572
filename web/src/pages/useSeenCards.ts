// The names of the cards the opponents showed in a set of matches, asked for once per set: answers a
// number that grows each time the card cache has taken a batch in, for the views that read the cache
// (inference answers from the cache alone) to compute again with it.
import { useEffect, useState } from "react";
import { seenCardIds } from "../archetypes";
import { resolveArenaMetaBatch } from "../cards/arena";
import type { TrackedMatch } from "../tracker/types";

export function useSeenCards(matches: readonly TrackedMatch[]): number {
  const [version, setVersion] = useState(0);
  useEffect(() => {
    const ids = seenCardIds(matches);
    if (ids.length === 0) return;
    let alive = true;
    void resolveArenaMetaBatch(ids)
      .catch(() => undefined)
      .then(() => alive && setVersion((v) => v + 1));
    return () => {
      alive = false;
    };
  }, [matches]);
  return version;
}
