// The overlay's records: which recorded matches belong to the live deck, the season and the current
// play session.
import { recordBetween, winRate, type WinRecord } from "./overlayModel";
import type { HistoryMatch, RecordsSeam } from "./seams";
import { grownFrom } from "../tracker/historyChanges";
import { SESSION_GAP_MS } from "../tracker/periods";

type DeckFields = { deckId?: string; deckName?: string; deckHash?: string };

// True when a recorded match was played with the live deck: equal deck keys, or equal deck hashes.
export function onSameDeck(match: DeckFields, live: DeckFields, records: RecordsSeam): boolean {
  if (match.deckHash && live.deckHash && match.deckHash === live.deckHash) return true;
  const a = records.deckKey(match);
  const b = records.deckKey(live);
  return a !== undefined && a === b;
}

// The matches on each deck asked of a history, oldest end first: the overlay's records, its matchup
// and its summary read them for the same list and deck after a match, and a long history is walked
// once for them, not once for each. A list that grew from one asked before by a match or two (what a
// new match does) takes the older answer and adds those.
const onDeckMemo = new WeakMap<readonly HistoryMatch[], { records: RecordsSeam; byDeck: Map<string, HistoryMatch[]> }>();
const DECKS_KEPT = 4;

// Every match on the live deck (whatever its result), oldest end first, equal ends in list order.
export function matchesOnDeck(history: readonly HistoryMatch[], live: DeckFields, records: RecordsSeam): HistoryMatch[] {
  let memo = onDeckMemo.get(history);
  if (!memo || memo.records !== records) onDeckMemo.set(history, (memo = { records, byDeck: new Map() }));
  const key = `${live.deckId ?? ""}\u0000${live.deckName ?? ""}\u0000${live.deckHash ?? ""}`;
  let found = memo.byDeck.get(key);
  if (!found) {
    // `onSameDeck` with the live deck's key read once, not once per match.
    const liveKey = records.deckKey(live);
    const same = (m: HistoryMatch) => Boolean(m.deckHash && live.deckHash && m.deckHash === live.deckHash) || (liveKey !== undefined && records.deckKey(m) === liveKey);
    found = grownOnDeck(history, key, records, same) ?? history.filter(same).sort((a, b) => a.endedAt - b.endedAt);
    if (memo.byDeck.size >= DECKS_KEPT) memo.byDeck.clear();
    memo.byDeck.set(key, found);
  }
  return found;
}

// The deck's matches of a list that grew from one whose answer is kept, with the added matches put
// in by their end; undefined when there is no such answer or an added match ends at the same time as
// a held one (list order decides between those, which the whole pass keeps).
function grownOnDeck(history: readonly HistoryMatch[], key: string, records: RecordsSeam, same: (m: HistoryMatch) => boolean): HistoryMatch[] | undefined {
  const growth = grownFrom(history);
  if (!growth) return undefined;
  const before = onDeckMemo.get(growth.from);
  const held = before && before.records === records ? before.byDeck.get(key) : undefined;
  if (!held) return undefined;
  const found = held.slice();
  for (const m of growth.added) {
    if (!same(m)) continue;
    let at = found.length;
    while (at > 0 && found[at - 1].endedAt > m.endedAt) at -= 1;
    if (at > 0 && found[at - 1].endedAt === m.endedAt) return undefined;
    found.splice(at, 0, m);
  }
  return found;
}

// The won and lost matches on the live deck, oldest end first.
export function gamesOnDeck(history: readonly HistoryMatch[], live: DeckFields, records: RecordsSeam): HistoryMatch[] {
  return matchesOnDeck(history, live, records).filter((m) => m.result === "win" || m.result === "loss");
}

// The start of the play session still going on: the session that ends with the newest match, unless
// that match ended more than three hours before now (then no session has begun yet).
export function sessionStart(history: readonly HistoryMatch[], now: number, records: RecordsSeam): number | undefined {
  const period = records.sessionPeriod(history, now);
  if (!period || !Number.isFinite(period.from) || !Number.isFinite(period.to)) return undefined;
  if (now - period.to > SESSION_GAP_MS) return undefined;
  return period.from;
}

// This season's record on the live deck.
export function seasonRecord(history: readonly HistoryMatch[], live: DeckFields, now: number, records: RecordsSeam): WinRecord {
  const season = records.seasonKey(now);
  let wins = 0;
  let losses = 0;
  if (season !== undefined) {
    for (const m of gamesOnDeck(history, live, records)) {
      if (records.seasonKey(m.endedAt) !== season) continue;
      if (m.result === "win") wins += 1;
      else losses += 1;
    }
  }
  return { wins, losses, wr: winRate(wins, losses) };
}

// The record of the current play session over every deck; empty when no session is going on.
export function sessionRecord(history: readonly HistoryMatch[], now: number, records: RecordsSeam): WinRecord {
  const start = sessionStart(history, now, records);
  if (start === undefined) return { wins: 0, losses: 0, wr: undefined };
  return recordBetween(history, start);
}
