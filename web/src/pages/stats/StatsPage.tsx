import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { scrollerOf } from "../../shared/scroller";
import { useAppStore } from "../../store";
import { readDeckRuns } from "../../tracker/localTables";
import { measured } from "../../tracker/pageTiming";
import type { TrackedMatch } from "../../tracker/types";
import { StatusStrip } from "../health/StatusStrip";
import { OnboardingCard } from "../health/OnboardingCard";
import { Arsenal } from "./Arsenal";
import { DeckCompare } from "./DeckCompare";
import { DeckList } from "./DeckList";
import { runOnlySummary } from "./deckSummaries";
import { DeckView } from "./DeckView";
import { MatchHistory } from "./MatchHistory";
import {
  BreakdownPanel,
  FilterBars,
  InsightChips,
  QueueRecordPanel,
  SeasonStoryPanel,
  StatTilesPanel,
  TodayTilesPanel,
} from "./panels";
import { statsSlots } from "./slots";
import { StatsActions } from "./StatsActions";
import { prepareStatsFolds, statsModelOf } from "./statsFold";
import { deckComparison, footerText, listFilterLabel, type TimeFilter } from "./statsModel";
import "./stats.css";

const CLOCK_MS = 60_000;
// After a draw the filters asked next are folded in slices short enough to leave the page answering.
const PREPARE_AFTER_MS = 0;
const PREPARE_SLICE_MS = 8;
const PREPARE_BATCH = 1000;

function usePreparedFolds(matches: readonly TrackedMatch[], runs: ReadonlyMap<string, number>): void {
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const step = () => {
      const until = performance.now() + PREPARE_SLICE_MS;
      let more = true;
      measured("mlg:stats-prepare", () => {
        while (more && performance.now() < until) more = prepareStatsFolds(matches, runs, PREPARE_BATCH);
      });
      if (more) timer = setTimeout(step, 0);
    };
    timer = setTimeout(step, PREPARE_AFTER_MS);
    return () => clearTimeout(timer);
  }, [matches, runs]);
}

// My Stats: the player's own record, computed from the tracked matches.
export default function StatsPage() {
  const matches = useAppStore((s) => s.trackerMatches);
  const status = useAppStore((s) => s.trackerStatus);
  const restoredCount = useAppStore((s) => s.restoredMatches.length);
  const sharing = useAppStore((s) => s.sharingOn);
  const restoreChecked = useAppStore((s) => s.restoreChecked);
  const authName = useAppStore((s) => s.authName ?? null);
  const focusKey = useAppStore((s) => s.statsFocusDeckKey);
  const compareKey = useAppStore((s) => s.statsCompareDeckKey);
  const openMatchupTag = useAppStore((s) => s.openMatchupTag);
  const clearTracker = useAppStore((s) => s.clearTracker);

  const [timeFilter, setTimeFilter] = useState<TimeFilter | null>(null);
  const [queueFilter, setQueueFilter] = useState<string | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [compare, setCompare] = useState<string | null>(null);
  const [runs, setRuns] = useState<ReadonlyMap<string, number>>(readDeckRuns);
  const [now, setNow] = useState(Date.now);

  useEffect(() => {
    void useAppStore.getState().refreshTracker();
    const timer = setInterval(() => setNow(Date.now()), CLOCK_MS);
    return () => clearInterval(timer);
  }, []);

  // Other pages open a deck (or a pair) here through the store; the page takes it and clears it.
  useEffect(() => {
    if (focusKey === null) return;
    setSelected(focusKey);
    setCompare(compareKey);
    const s = useAppStore.getState();
    s.clearStatsFocusDeck();
    s.clearStatsCompareDeck();
  }, [focusKey, compareKey]);

  const model = useMemo(() => measured("mlg:stats-model", () => statsModelOf({ matches, runs, timeFilter, queueFilter, now })), [matches, runs, timeFilter, queueFilter, now]);
  usePreparedFolds(matches, runs);
  const pair = useMemo(() => deckComparison(matches, selected, compare), [matches, selected, compare]);
  // The deck's summary over the whole history is among the model's folded ones: a deck opened from a
  // long history costs no pass over it.
  const selectedDeck = useMemo(() => {
    if (selected === null) return null;
    const own = model.exportDecks.find((d) => d.key === selected);
    return own ?? (runs.has(selected) ? runOnlySummary(selected, matches) : null);
  }, [model.exportDecks, matches, runs, selected]);

  // A deck's detail or a comparison opens at its top; back on the list, the list is where it was left.
  const pageRef = useRef<HTMLDivElement>(null);
  const listTop = useRef(0);
  const view = pair ? `compare:${pair[0].key}:${pair[1].key}` : selectedDeck ? `deck:${selectedDeck.key}` : null;
  useLayoutEffect(() => {
    const scroller = pageRef.current ? scrollerOf(pageRef.current) : null;
    if (scroller) scroller.scrollTop = view === null ? listTop.current : 0;
  }, [view]);

  const openDeck = (key: string) => {
    if (view === null) listTop.current = (pageRef.current && scrollerOf(pageRef.current)?.scrollTop) || 0;
    setSelected(key);
    setCompare(null);
  };

  if (pair) {
    return (
      <div className="stats-page" ref={pageRef}>
        <DeckCompare pair={pair} onBack={() => setCompare(null)} onOpen={openDeck} />
      </div>
    );
  }
  if (selectedDeck) {
    const Detail = statsSlots.deckDetail;
    const back = () => setSelected(null);
    return (
      <div className="stats-page" ref={pageRef}>
        {Detail ? <Detail deck={selectedDeck} onBack={back} runs={runs} onRunsChange={setRuns} now={now} listFilter={listFilterLabel(model.timeFilter, model.queueFilter, now)} /> : <DeckView deck={selectedDeck} onBack={back} now={now} runStart={runs.get(selectedDeck.key)} />}
      </div>
    );
  }

  const Paste = statsSlots.pastePanel;
  let body: React.ReactNode = null;
  if (matches.length === 0) {
    if (authName && !restoreChecked) {
      body = (
        <section className="panel empty">
          <h3>Checking your account for saved history…</h3>
          <p>Anything you played on another machine will appear here in a moment.</p>
        </section>
      );
    } else if (status?.logFound && status.detailedLogs !== false) {
      body = (
        <section className="panel empty">
          <h3>No matches recorded yet</h3>
          <p>Keep Marrowlight running (or in the tray) while you play — every match lands here the moment it ends.</p>
          <OnboardingCard withHealthLine={false} />
        </section>
      );
    }
  } else {
    body = (
      <>
        <FilterBars
          seasons={model.seasons}
          timeFilter={model.timeFilter}
          queues={model.queues}
          queueFilter={model.queueFilter}
          onTime={(f) => {
            setTimeFilter(f);
            setQueueFilter(null);
          }}
          onQueue={setQueueFilter}
        />
        <SeasonStoryPanel story={model.story} today={model.timeFilter === "today"} onOpenDeck={openDeck} />
        <InsightChips chips={model.insights} onOpenDeck={openDeck} />
        <StatTilesPanel tiles={model.tiles} />
        <TodayTilesPanel today={model.today} />
        <QueueRecordPanel rows={model.perQueue} />
        <Arsenal decks={model.decks} onOpen={openDeck} />
        <BreakdownPanel rows={model.breakdown} />
        <DeckList decks={model.decks} onOpen={openDeck} now={now} />
        <MatchHistory matches={model.shown} resetKey={`${model.timeFilter}|${model.queueFilter ?? ""}`} now={now} onOpenDeck={openDeck} onOpenArchetype={openMatchupTag} />
        <footer className="stats-footer">
          <p className="muted">{footerText(restoredCount, model.hidden, sharing)}</p>
          <StatsActions exportDecks={model.exportDecks} restoredCount={restoredCount} onClear={clearTracker} />
        </footer>
      </>
    );
  }
  return (
    <div className="stats-page" ref={pageRef}>
      <StatusStrip />
      {Paste ? <Paste /> : null}
      {body}
    </div>
  );
}
