import { lazy, Suspense, useMemo, useState } from "react";
import { formatLabel } from "../../meta/eventFormat";
import { DecklistView } from "../../decklists/DecklistView";
import { metaListForName } from "../../decklists/metaList";
import { TrackedClinic } from "../../decklists/TrackedClinic";
import { CLINIC_EYEBROW } from "../../decklists/ClinicPanel";
import { hasRankedLists } from "../../decklists/clinic";
import { useAppStore } from "../../store";
import { writeDeckRuns } from "../../tracker/localTables";
import { deckKey } from "../../tracker/records";
import { localDate } from "../../tracker/time";
import type { TrackedMatch } from "../../tracker/types";
import { storedListMatch } from "../stats/deckSummaries";
import { FormatChip, isCoveredFormat } from "../stats/FormatChip";
import { MatchHistory } from "../stats/MatchHistory";
import { BreakdownPanel, QueueRecordPanel, StatTilesPanel } from "../stats/panels";
import { mostCopied, signatureCards } from "../stats/signatureCards";
import type { DeckDetailProps } from "../stats/slots";
import { breakdownRows, recordPerQueue, statTiles } from "../stats/statsModel";
import { ArtStrip, useResolvedCards } from "../stats/useCardArt";
import { useIdle } from "../useIdle";
import { DeckCardShare } from "../../share/DeckShares";
import { GameAnalytics } from "./GameAnalytics";
import { VersionHistory } from "./VersionHistory";
import { deckMetaFormat } from "../../meta/matchFormat";
import "../../decklists/decklists.css";

const NO_RUNS: ReadonlyMap<string, number> = new Map();

// Publishing to the profile page loads the account module only where a deck view opens.
const PublishDeck = lazy(() => import("../../cloud/ui/PublishDeck").then((m) => ({ default: m.PublishDeck })));

// The deck hash of a deck's newest match that has one.
function newestDeckHash(matches: readonly TrackedMatch[]): string | null {
  let newest: TrackedMatch | null = null;
  for (const m of matches) if (m.deckHash && (!newest || m.endedAt > newest.endedAt)) newest = m;
  return newest?.deckHash ?? null;
}

// The other decks with a name, each named by its first match with a `deckName`.
export function otherNamedDecks(all: readonly TrackedMatch[], key: string): { key: string; name: string }[] {
  const out = new Map<string, string>();
  for (const m of all) {
    const k = deckKey(m);
    if (k === key || out.has(k) || typeof m.deckName !== "string" || m.deckName === "") continue;
    out.set(k, m.deckName);
  }
  return [...out].map(([k, name]) => ({ key: k, name }));
}

// The deck text of the "Nothing honest to compare this to" panel for a deck of another format.
export function uncoveredText(format: string): string {
  return `The clinic measures a list against today's Standard and Pioneer ranked boards. This is a ${format} deck, and Marrowlight doesn't track that metagame — the decklist, version history, record and "Export decklists" work the same for every format.`;
}

// The period the detail's figures cover: the fresh run, else every match of the deck, whatever My
// Stats' list was filtered to (its row can show fewer matches than the detail).
export function periodText(visible: number, runStart: number | undefined, listFilter: string | null | undefined): string {
  const matches = `${visible} ${visible === 1 ? "match" : "matches"}`;
  if (runStart !== undefined) return `Figures of the fresh run since ${localDate(runStart)} · ${matches}`;
  return `All-time figures · ${matches}${listFilter ? ` — My Stats' list shows ${listFilter} only` : ""}`;
}

// A deck's detail: header and actions, fresh runs, the panels of its visible matches, game analytics,
// the history of its builds and the clinic against today's ranked list.
export function DeckDetail({ deck, onBack, runs = NO_RUNS, onRunsChange, now = Date.now(), listFilter = null }: DeckDetailProps) {
  const meta = useAppStore((s) => s.meta);
  const mode = useAppStore((s) => s.mode);
  const all = useAppStore((s) => s.trackerMatches);
  const openDeck = useAppStore((s) => s.openDeck);
  const openClimbDeck = useAppStore((s) => s.openClimbDeck);
  const setPage = useAppStore((s) => s.setPage);
  const openStatsDeck = useAppStore((s) => s.openStatsDeck);
  const openStatsCompare = useAppStore((s) => s.openStatsCompare);
  const openMatchupTag = useAppStore((s) => s.openMatchupTag);
  const deleteMatches = useAppStore((s) => s.deleteMatches);
  const [peek, setPeek] = useState(false);
  const [confirming, setConfirming] = useState(false);
  // What lies under the first screen (the game analytics, the builds, the match list, the clinic) is
  // drawn once the head, the tiles and the list have painted: a deck with thousands of matches opens in
  // two short tasks rather than one long one.
  const idle = useIdle();

  const runStart = runs.get(deck.key);
  const visible = useMemo(
    () => (runStart === undefined || peek ? deck.matches : deck.matches.filter((m) => m.endedAt >= runStart)),
    [deck.matches, runStart, peek],
  );
  const hidden = deck.matches.length - (runStart === undefined ? deck.matches.length : deck.matches.filter((m) => m.endedAt >= runStart).length);
  const stored = storedListMatch(deck.matches);
  // The panels walk every visible match: once per list, not at each draw (cards resolving, the
  // sections under the first screen arriving).
  const panels = useMemo(
    () => ({ tiles: statTiles(visible), breakdown: breakdownRows(visible, true), queues: recordPerQueue(visible) }),
    [visible],
  );
  const strip = useResolvedCards(useMemo(() => mostCopied(stored?.deckMain ?? [], 6).sort((a, b) => a - b), [stored]));
  const metaList = useMemo(() => metaListForName(deck.name, meta, { mode }), [deck.name, meta, mode]);
  const others = useMemo(() => otherNamedDecks(all, deck.key), [all, deck.key]);
  const deckFormat = useMemo(() => deckMetaFormat(deck.matches, meta), [deck.matches, meta]);
  const format = deck.format === "unknown" ? null : formatLabel(deck.format);
  const authName = useAppStore((s) => s.authName);
  const deckHash = useMemo(() => newestDeckHash(deck.matches), [deck.matches]);

  const setRuns = (next: Map<string, number>) => onRunsChange?.(writeDeckRuns(next));
  const startRun = () => setRuns(new Map(runs).set(deck.key, Date.now()));
  const endRun = () => {
    const next = new Map(runs);
    next.delete(deck.key);
    setPeek(false);
    setRuns(next);
  };
  const deleteHistory = async () => {
    setConfirming(false);
    if (runStart !== undefined) endRun();
    await deleteMatches(deck.matches.map((m) => m.matchId));
    onBack();
  };
  const n = deck.matches.length;

  return (
    <section className="deck-detail" data-deck={deck.key}>
      <header className="deck-detail__head">
        <button type="button" className="link" onClick={onBack}>
          ‹ All decks
        </button>
        <h2 className="text-clip" title={deck.name}>
          <bdi>{deck.name}</bdi>
        </h2>
        <FormatChip format={deck.format} />
        {runStart === undefined ? (
          <button type="button" className="btn btn--small" title="Hide this deck's past matches and count the winrate from zero (nothing is deleted)" onClick={startRun}>
            Start fresh run
          </button>
        ) : (
          <button type="button" className="btn btn--small" onClick={endRun}>
            End run · show full history
          </button>
        )}
        {confirming ? (
          <span className="confirm" role="group" aria-label="Delete deck history">
            <button type="button" className="btn btn--danger" onClick={() => void deleteHistory()}>
              {`Really delete ${n} ${n === 1 ? "match" : "matches"}`}
            </button>
            <button type="button" className="btn" onClick={() => setConfirming(false)}>
              Keep it
            </button>
          </span>
        ) : (
          <button type="button" className="btn btn--ghost btn--small" onClick={() => setConfirming(true)} disabled={n === 0}>
            Delete deck history
          </button>
        )}
      </header>
      <ArtStrip cards={signatureCards(stored?.deckMain ?? [], strip, 6)} />
      <div className="deck-detail__actions">
        {metaList ? (
          <button type="button" className="btn btn--small" onClick={() => openDeck(metaList.deckId)}>
            Open meta list
          </button>
        ) : (
          <span className="muted small">No matching meta list today</span>
        )}
        <button type="button" className="btn btn--small" onClick={() => openClimbDeck(deck.key)}>
          Climb path
        </button>
        <button type="button" className="btn btn--small" title="See your record against each archetype this deck has faced" onClick={() => setPage("matchups")}>
          Opponents
        </button>
        {stored ? (
          <DeckCardShare name={deck.name} format={deck.format} deckMatches={deck.matches} all={all} main={stored.deckMain!} side={stored.deckSide ?? []} runStart={runStart} />
        ) : null}
        {authName && deckHash ? (
          <Suspense fallback={null}>
            <PublishDeck deckHash={deckHash} />
          </Suspense>
        ) : null}
        {others.length > 0 ? (
          <select aria-label="Compare" value="" onChange={(e) => e.target.value && openStatsCompare(deck.key, e.target.value)}>
            <option value="">Pick deck…</option>
            {others.map((o) => (
              <option key={o.key} value={o.key}>
                {o.name}
              </option>
            ))}
          </select>
        ) : null}
      </div>
      {runStart !== undefined ? (
        <p className="muted">
          {`Fresh run since ${localDate(runStart)} — ${hidden} earlier ${hidden === 1 ? "match" : "matches"} hidden.`}{" "}
          <button type="button" className="link" onClick={() => setPeek((p) => !p)}>
            {peek ? "Back to run view" : "Peek at full history"}
          </button>
        </p>
      ) : null}
      {visible.length > 0 ? <p className="muted small deck-detail__period">{periodText(visible.length, peek ? undefined : runStart, listFilter)}</p> : null}
      {visible.length === 0 ? (
        <section className="panel empty">
          <h3>Fresh run started</h3>
          <p>{`The counter is at zero — your next match with ${deck.name} starts the new record.`}</p>
        </section>
      ) : (
        <>
          <StatTilesPanel tiles={panels.tiles} countTitle={periodText(visible.length, peek ? undefined : runStart, null)} />
          {stored ? <DecklistView deckName={deck.name} main={stored.deckMain!} side={stored.deckSide ?? []} /> : null}
          <BreakdownPanel rows={panels.breakdown} />
          <QueueRecordPanel rows={panels.queues} />
          {idle ? <GameAnalytics matches={visible} deckFormat={deckFormat} deckName={deck.name} /> : null}
          {idle ? <VersionHistory matches={deck.matches} /> : null}
          {idle ? <MatchHistory matches={visible} now={now} onOpenDeck={openStatsDeck} onOpenArchetype={openMatchupTag} /> : null}
          {!idle ? null : stored ? (
            deck.format === "unknown" || isCoveredFormat(deck.format) ? (
              // Without a ranked list today (offline, no feed yet) there is no comparison to show.
              !hasRankedLists(meta) ? null : <TrackedClinic deckName={deck.name} main={stored.deckMain!} side={stored.deckSide ?? []} preferredFormat={deckFormat ?? null} />
            ) : (
              <section className="panel clinic">
                <p className="eyebrow">{CLINIC_EYEBROW}</p>
                <h3>Nothing honest to compare this to</h3>
                <p className="muted">{uncoveredText(format ?? "Unknown")}</p>
              </section>
            )
          ) : null}
        </>
      )}
    </section>
  );
}

