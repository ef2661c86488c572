// The real services behind the companion pages' seams: card meta from the arena meta cache (looked up
// in the background by the batch lookup), the archetype guess from the last good meta copy, and the
// match-record helpers of the tracker views. Past matches' opponents are named as the main window's
// pages name them.
import { arenaMetaCache, type ArenaMetaCache, type ArenaMetaEntry } from "../cards/arena/arenaMeta";
import { isCardImageUrl } from "../cards/cardImages";
import { inferArchetypeForFormat } from "../archetypes";
import { opponentContext } from "../archetypes/opponentContext";
import { opponentSplits } from "../archetypes/opponentNames";
import type { MetaBundle, PlayMode } from "../meta/bundleTypes";
import { isUntrackedFormat, metaFormatOr } from "../meta/eventFormat";
import { META_LAST_GOOD_KEY } from "../meta/metaKeys";
import { defaultFormat, inferenceCandidates, inferenceCandidatesFromBundle } from "../meta/metaModel";
import { readValidMetaBundle } from "../meta/bundleReader";
import { readPrefs } from "../prefs/prefs";
import { readText } from "../prefs/storage";
import { parseRank, mythicAxisLabel, rankAxisRange, scoreLabel } from "../tracker/rank";
import { isRankedQueue, queueKind, queueLabel } from "../tracker/queue";
import { deckKey } from "../tracker/records";
import { listSessionPeriod } from "../tracker/periods";
import { seasonKey } from "../tracker/time";
import type { TrackedMatch } from "../tracker/types";
import { connectCompanionSeams, type CardMeta, type CardMetaSeam, type GuessSeam, type RecordsSeam } from "./seams";

export const GUESS_MIN_HITS = 2;
export const GUESS_MIN_CONFIDENCE = 0.35;
const LOOKUP_WORKERS = 2;

const cardViews = new WeakMap<ArenaMetaEntry, CardMeta>();

// The page's view of a cached entry: its name, type line, land flag, cost and mana value, and the art
// only when it lies on the card-data service's image hosts. The same entry gives the same object, so
// rows drawn from it stay equal between updates.
function cardView(entry: ArenaMetaEntry): CardMeta {
  let view = cardViews.get(entry);
  if (!view) {
    view = { name: entry.name, typeLine: entry.typeLine ?? "", isLand: entry.isLand === true };
    if (typeof entry.artUrl === "string" && isCardImageUrl(entry.artUrl)) view.artUrl = entry.artUrl;
    if (typeof entry.cmc === "number" && Number.isFinite(entry.cmc)) view.cmc = entry.cmc;
    if (typeof entry.manaCost === "string") view.manaCost = entry.manaCost;
    cardViews.set(entry, view);
  }
  return view;
}

// Card meta from an arena meta cache; ids never looked up are resolved two at a time.
export function arenaCardSeam(cache: ArenaMetaCache): CardMetaSeam {
  return {
    metaOf(grpId) {
      const entry = cache.peekArenaMeta(grpId);
      return entry && entry.name ? cardView(entry) : undefined;
    },
    resolve: (ids) => cache.resolveArenaMetaBatch(ids, LOOKUP_WORKERS),
  };
}

// The stored copy is parsed once per distinct text, so a guess that runs again reads it for free.
let storedText: string | null = null;
let storedBundle: MetaBundle | undefined;

function lastGoodBundle(): MetaBundle | undefined {
  const text = readText(META_LAST_GOOD_KEY);
  if (text !== storedText) {
    storedText = text;
    storedBundle = undefined;
    if (text !== null) {
      try {
        storedBundle = readValidMetaBundle(JSON.parse(text));
      } catch {
        storedBundle = undefined;
      }
    }
  }
  return storedBundle;
}

function isBundle(meta: unknown): meta is MetaBundle {
  return !!meta && typeof meta === "object" && Array.isArray((meta as MetaBundle).formats) && !!(meta as MetaBundle).decks;
}

const modeOf = (bestOf: number): PlayMode => (bestOf > 1 ? "bo3" : "bo1");

// Candidate lists keep their identity per bundle, format and mode, so the inference's per-list facts
// are computed once.
const liveLists = new WeakMap<MetaBundle, Map<string, readonly unknown[]>>();
const historyLists = new WeakMap<MetaBundle, Map<PlayMode, readonly unknown[]>>();

function liveCandidates(bundle: MetaBundle, formatId: string, mode: PlayMode): readonly unknown[] {
  let byKey = liveLists.get(bundle);
  if (!byKey) liveLists.set(bundle, (byKey = new Map()));
  const key = `${formatId}\u0000${mode}`;
  let list = byKey.get(key);
  if (!list) {
    const format = bundle.formats.find((f) => f.id === formatId);
    list = format ? inferenceCandidates(bundle.decks, { format, mode }) : [];
    byKey.set(key, list);
  }
  return list;
}

function historyCandidates(bundle: MetaBundle, mode: PlayMode): readonly unknown[] {
  let byMode = historyLists.get(bundle);
  if (!byMode) historyLists.set(bundle, (byMode = new Map()));
  let list = byMode.get(mode);
  if (!list) byMode.set(mode, (list = inferenceCandidatesFromBundle(bundle, mode)));
  return list;
}

// The format a match is named in: its tracked format, the bundle's featured (else first) format for
// events whose format cannot be told, none for a format the feed does not track.
function formatFor(bundle: MetaBundle, eventId: string | undefined): string | undefined {
  return metaFormatOr(eventId, defaultFormat(bundle)?.id as "standard" | "pioneer" | undefined);
}

const inferOptions = { minHits: GUESS_MIN_HITS, minConfidence: GUESS_MIN_CONFIDENCE };

// The archetype guess from the last good meta copy, reading the seen cards from an arena meta cache.
export function metaGuessSeam(cache: ArenaMetaCache): GuessSeam {
  const resolve = (id: number) => cache.peekSeenCard(id);
  return {
    isUntrackedFormat,
    lastGoodMeta: lastGoodBundle,
    guess({ seen, basics, eventId, bestOf, meta }) {
      if (!isBundle(meta) || seen.length === 0) return null;
      const format = formatFor(meta, eventId);
      const candidates = format ? liveCandidates(meta, format, modeOf(bestOf)) : [];
      const guess = inferArchetypeForFormat(seen, resolve, candidates, format, { ...inferOptions, basicLandTypes: basics });
      return guess ? { archetype: guess.archetype, confidence: guess.confidence } : null;
    },
    archetypeSplits(matches) {
      const bundle = lastGoodBundle();
      if (!bundle) return [];
      // A line without its games still counts by its result.
      const records = matches.map((m) => ({ ...m, bestOf: m.bestOf ?? 1, myTeamId: m.myTeamId ?? 0, games: m.games ?? [] }));
      // The lists of the mode the main window opens in, which its pages read every match against.
      const context = opponentContext(bundle, readPrefs().defaultMode, { resolve, candidatesOf: (_meta, mode) => historyCandidates(bundle, mode) });
      return opponentSplits(records, context);
    },
  };
}

// The tracker views' match-record helpers, as the companion pages read them.
export const trackerRecordsSeam: RecordsSeam = {
  deckKey: (m) => deckKey(m as TrackedMatch),
  seasonKey: (ms) => seasonKey(ms) || undefined,
  sessionPeriod: (matches, now) => listSessionPeriod(matches as readonly TrackedMatch[], now),
  rankScore: (text) => parseRank(text)?.score,
  scoreLabel,
  mythicAxisLabel,
  axisRange: rankAxisRange,
  isRankedQueue,
  queueKind,
  queueLabel,
};

// Puts the real services behind the companion pages (card meta from `cache`, the page's own arena
// meta cache unless told otherwise); answers the function that takes them away.
export function connectCompanionServices(cache: ArenaMetaCache = arenaMetaCache): () => void {
  return connectCompanionSeams({ cards: arenaCardSeam(cache), guess: metaGuessSeam(cache), records: trackerRecordsSeam });
}
