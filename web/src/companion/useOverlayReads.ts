// What the overlay reads about the shown match besides the match itself: the meta of every card on
// screen (looked up in the background), the guess at the opponent's deck, the player's records and
// matchup, and the summary once the match has ended. Each is computed again only when what it is
// computed from changes, never with the library alone.
import { useCallback, useEffect, useMemo, useState } from "react";
import { META_LAST_GOOD_KEY } from "../meta/metaKeys";
import { measured } from "../tracker/pageTiming";
import type { LiveMatch } from "./liveMatch";
import { matchupLine, type MetaOf } from "./overlayModel";
import { gamesOnDeck, seasonRecord, sessionRecord } from "./overlayRecords";
import type { Translate } from "./overlayView";
import { buildSummary } from "./postMatchSummary";
import { companionSeams, type HistoryMatch, type OverlayGuess } from "./seams";

export function useOverlayReads(shown: LiveMatch | undefined, history: HistoryMatch[], withSummary: boolean, t: Translate) {
  const seams = companionSeams();
  const [metaVersion, setMetaVersion] = useState(0);
  const idsKey = useMemo(() => {
    if (!shown) return "";
    const ids = new Set<number>();
    for (const r of shown.library) ids.add(r.grpId);
    for (const r of shown.sideboard) ids.add(r.grpId);
    for (const id of shown.opponentSeen) ids.add(id);
    return [...ids].sort((a, b) => a - b).join(",");
  }, [shown]);
  useEffect(() => {
    if (!idsKey) return;
    const ids = idsKey.split(",").map(Number);
    const missing = ids.filter((id) => !seams.cards.metaOf(id));
    if (missing.length === 0) return;
    let alive = true;
    void seams.cards
      .resolve(missing)
      .catch(() => undefined)
      .then(() => alive && setMetaVersion((v) => v + 1));
    return () => {
      alive = false;
    };
  }, [idsKey, seams]);
  const metaOf: MetaOf = useCallback((id: number) => seams.cards.metaOf(id), [seams, metaVersion]);

  // A new meta copy stored by the main window counts for the next guess.
  const [metaStamp, setMetaStamp] = useState(0);
  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || event.key === META_LAST_GOOD_KEY) setMetaStamp((n) => n + 1);
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);

  const seenKey = shown?.opponentSeen.join(",") ?? "";
  const basicsKey = shown?.opponentBasics.join(",") ?? "";
  const eventId = shown?.eventId ?? "";
  const bestOf = shown?.bestOf ?? 1;
  const deckKeyText = `${shown?.deckId ?? ""}\u0000${shown?.deckName ?? ""}\u0000${shown?.deckHash ?? ""}`;
  // The guess reads the seen cards' meta: it runs again when more of them became known.
  const seenKnown = useMemo(
    () => (shown ? shown.opponentSeen.filter((id) => seams.cards.metaOf(id) !== undefined).length : 0),
    [seenKey, metaVersion, seams],
  );
  const guessed = useMemo((): { untracked: boolean; guess: OverlayGuess | null } => {
    if (!shown || shown.opponentSeen.length === 0) return { untracked: false, guess: null };
    if (seams.guess.isUntrackedFormat(eventId)) return { untracked: true, guess: null };
    try {
      const meta = seams.guess.lastGoodMeta();
      if (meta === undefined) return { untracked: false, guess: null };
      const guess = seams.guess.guess({ seen: shown.opponentSeen, basics: shown.opponentBasics, eventId, bestOf, meta });
      return { untracked: false, guess: guess && typeof guess.archetype === "string" && guess.archetype ? guess : null };
    } catch {
      return { untracked: false, guess: null };
    }
  }, [seenKey, basicsKey, eventId, bestOf, metaStamp, seenKnown, seams]);
  const records = useMemo(() => measured("mlg:overlay-records", () => {
    const at = Date.now();
    const deck = shown ? { deckId: shown.deckId, deckName: shown.deckName, deckHash: shown.deckHash } : {};
    return {
      season: seasonRecord(history, deck, at, seams.records),
      session: sessionRecord(history, at, seams.records),
      onDeck: shown ? gamesOnDeck(history, deck, seams.records) : [],
    };
  }), [history, deckKeyText, seams]);
  const matchup = useMemo(() => {
    const g = guessed.guess;
    if (!g) return undefined;
    try {
      return matchupLine(seams.guess.archetypeSplits(records.onDeck), g.archetype, t, 2);
    } catch {
      return undefined;
    }
  }, [guessed, records, seams, t]);
  const summary = useMemo(
    () => (shown && withSummary ? measured("mlg:overlay-summary", () => buildSummary(shown, history, Date.now(), seams.records, t)) : undefined),
    [shown, withSummary, history, seams, t],
  );
  return { seams, metaOf, guessed, records, matchup, summary };
}
