// The Decks page: today's board of the chosen format and mode, with the deck to beat, the filter bar,
// and below the board the catch-up digest and the meta-share timeline.
import { useCallback, useEffect, useMemo, useState } from "react";
import { cardImageUrl } from "../../cards/cardImages";
import { useLocale } from "../../i18n";
import type { DeckEntry, FormatEntry, MetaBundle } from "../../meta/bundleTypes";
import { decksForMode, topDeckForMode } from "../../meta/metaModel";
import { readText, writeText } from "../../prefs/storage";
import { COLOUR_LETTERS } from "../../shared/colours";
import { useAppStore } from "../../store";
import { PageSlot } from "../slots";
import { setsBundleOf, standardRotation } from "../setsView";
import { useIdle } from "../useIdle";
import { chooseFormat, deckMoves, filterBoard, moveOf } from "./boardModel";
import { deckArtCards } from "./deckArt";
import { ColorPips, DeckCard, MoveChip, TierBadge } from "./DeckBits";
import { digestChips, digestWindow, LAST_OPEN_KEY, MARK_OPEN_AFTER_MS, readLastOpen, readMatchOutcomes } from "./digest";
import { MetaTimeline } from "./MetaTimeline";
import { useArchetypeRecords, type ArchetypeRecord } from "./records";
import "./decks.css";

const TIERS = [1, 2, 3];

function Loading({ text }: { text: string }) {
  return (
    <section className="page-loading" aria-busy="true">
      <div className="skeleton-line" />
      <div className="skeleton-line skeleton-line--short" />
      <p>{text}</p>
    </section>
  );
}

function FormatTabs({ bundle, shown, onPick }: { bundle: MetaBundle; shown: FormatEntry | undefined; onPick: (id: string) => void }) {
  return (
    <div className="format-tabs" role="tablist" aria-label="Formats">
      {bundle.formats.map((f) => (
        <button
          key={f.id}
          type="button"
          role="tab"
          aria-selected={f.id === shown?.id}
          className={`chip${f.id === shown?.id ? " is-active" : ""}`}
          onClick={() => onPick(f.id)}
        >
          {f.shortLabel || f.name}
        </button>
      ))}
    </div>
  );
}

interface DeckToBeatProps {
  deck: DeckEntry;
  format: FormatEntry;
  mode: string;
  move: ReturnType<typeof moveOf>;
  record: ArchetypeRecord | null;
}

function DeckToBeat({ deck, format, mode, move, record }: DeckToBeatProps) {
  const { t } = useLocale();
  const openDeck = useAppStore((s) => s.openDeck);
  const openFormat = useAppStore((s) => s.openFormat);
  const openMatchupTag = useAppStore((s) => s.openMatchupTag);
  const MODE = mode.toUpperCase();
  const art = deckArtCards(deck)[0];
  const artUrl = art ? cardImageUrl(art.scryfallId, "art_crop") : undefined;
  const archetype = deck.archetype || deck.name;
  return (
    <section className="deck-to-beat" style={artUrl ? { backgroundImage: `url("${artUrl}")` } : undefined} data-deck-id={deck.id}>
      <div className="deck-to-beat__kicker">
        <span className="deck-to-beat__label">{t("daily.deckToBeat")}</span>
        <span aria-hidden="true">{" · "}</span>
        <span>{t("daily.metaKicker", { format: format.name, mode: MODE })}</span>{" "}
        <TierBadge tier={deck.tier} /> <MoveChip move={move} />
        {deck.listQuality === "authoritative" ? <span className="quality-badge">Verified list</span> : null}
      </div>
      <h3>
        {deck.name} <ColorPips colors={deck.colors} />
      </h3>
      <p className="deck-to-beat__description">{deck.description}</p>
      <div className="deck-to-beat__actions">
        <button type="button" className="btn btn--primary" title={`Open full list for ${deck.name}`} onClick={() => openDeck(deck.id)}>
          Open deck
        </button>
        <button type="button" className="btn" title={`Open ${format.name} format charts and stack`} onClick={() => openFormat(format.id)}>
          Format details
        </button>
      </div>
      <div className="deck-to-beat__stats">
        <div title={`Estimated share of the ${format.name} ${MODE} board`}>
          <strong>{deck.metaShare !== undefined ? `${deck.metaShare}%` : "—"}</strong>
          <small>of the meta</small>
        </div>
        <div title="Rank on today’s 8-deck board">
          <strong>#{deck.rank ?? 1}</strong>
          <small>today’s rank</small>
        </div>
        {record ? (
          <button type="button" className="stat-button" title="Open Matchups for this archetype" onClick={() => openMatchupTag(archetype)}>
            <strong className={record.wins >= record.losses ? "favor-favored" : "favor-unfavored"}>
              {record.wins}–{record.losses}
            </strong>
            <small>you vs this deck</small>
          </button>
        ) : null}
      </div>
    </section>
  );
}

function FilterBar() {
  const query = useAppStore((s) => s.searchQuery);
  const tier = useAppStore((s) => s.filterTier);
  const colors = useAppStore((s) => s.filterColors);
  const setSearchQuery = useAppStore((s) => s.setSearchQuery);
  const setFilterTier = useAppStore((s) => s.setFilterTier);
  const toggleFilterColor = useAppStore((s) => s.toggleFilterColor);
  return (
    <div className="filter-bar">
      <input
        type="search"
        className="filter-bar__search"
        placeholder="Search archetypes…"
        aria-label="Search decks"
        title="Search by deck name, archetype, or description"
        value={query}
        onChange={(e) => setSearchQuery(e.target.value)}
      />
      <div className="filter-bar__chips" role="group" aria-label="Tier">
        <button type="button" className={`chip${tier === 0 ? " is-active" : ""}`} aria-pressed={tier === 0} title="Show all tiers" onClick={() => setFilterTier(0)}>
          All tiers
        </button>
        {TIERS.map((n) => (
          <button
            key={n}
            type="button"
            className={`chip${tier === n ? " is-active" : ""}`}
            aria-pressed={tier === n}
            title={`Only tier ${n} decks (T1 = highest meta presence)`}
            onClick={() => setFilterTier(n)}
          >
            T{n}
          </button>
        ))}
      </div>
      <div className="filter-bar__chips" role="group" aria-label="Colors">
        {COLOUR_LETTERS.map((c) => (
          <button
            key={c}
            type="button"
            className={`chip chip--color${colors.includes(c) ? " is-active" : ""}`}
            aria-pressed={colors.includes(c)}
            title={`Require ${c} in the deck’s colors — stack colors for exact pairings`}
            onClick={() => toggleFilterColor(c)}
          >
            {c}
          </button>
        ))}
      </div>
    </div>
  );
}

function Digest({ lastOpenAt, formatId, mode }: { lastOpenAt: number | null; formatId: string | undefined; mode: string }) {
  // Computed once, when the widget first mounts.
  const [chips] = useState(() => {
    const state = useAppStore.getState();
    const now = Date.now();
    const window = digestWindow(lastOpenAt, now);
    const chips = digestChips({
      window,
      nowMs: now,
      matches: readMatchOutcomes(state.trackerMatches),
      diff: state.metaDiff,
      formatId,
      mode,
      rotationDate: standardRotation(setsBundleOf(state.sets))?.nextDate,
    });
    return { window, chips };
  });
  if (chips.chips.length === 0) return null;
  return (
    <section className="daily-digest" aria-label="Since you last looked">
      <div className="eyebrow">Catch up</div>
      <div className="daily-digest__window">{chips.window.label}</div>
      <div className="daily-digest__chips">
        {chips.chips.map((chip) => (
          <div key={chip.kind} className={`daily-digest-chip kind-${chip.kind}`}>
            <strong>{chip.label}</strong>
            <small>{chip.detail}</small>
          </div>
        ))}
      </div>
    </section>
  );
}

// The Decks page.
export default function DailyPage() {
  const { t } = useLocale();
  const meta = useAppStore((s) => s.meta);
  const mode = useAppStore((s) => s.mode);
  const dailyFormatId = useAppStore((s) => s.dailyFormatId);
  const setDailyFormatId = useAppStore((s) => s.setDailyFormatId);
  const metaDiff = useAppStore((s) => s.metaDiff);
  const query = useAppStore((s) => s.searchQuery);
  const tier = useAppStore((s) => s.filterTier);
  const colors = useAppStore((s) => s.filterColors);
  const openDeck = useAppStore((s) => s.openDeck);
  const openMatchupTag = useAppStore((s) => s.openMatchupTag);
  const idle = useIdle();
  // The last visit as it was when the page opened; this visit is recorded 1.5 s later.
  const [lastOpenAt] = useState(() => readLastOpen(readText(LAST_OPEN_KEY)));

  useEffect(() => {
    const timer = setTimeout(() => writeText(LAST_OPEN_KEY, String(Date.now())), MARK_OPEN_AFTER_MS);
    return () => clearTimeout(timer);
  }, []);

  const choice = useMemo(() => chooseFormat(meta, dailyFormatId), [meta, dailyFormatId]);
  useEffect(() => {
    if (choice.replaceWith) setDailyFormatId(choice.replaceWith);
  }, [choice.replaceWith, setDailyFormatId]);

  const format = choice.format;
  const board = useMemo(() => (meta && format ? decksForMode(format, mode, meta.decks) : []), [meta, format, mode]);
  const shown = useMemo(() => filterBoard(board, { query, tier, colors }), [board, query, tier, colors]);
  const moves = useMemo(() => deckMoves(metaDiff, format?.id ?? "", mode), [metaDiff, format, mode]);
  const recordFor = useArchetypeRecords(format?.id, mode);
  const onOpen = useCallback((id: string) => openDeck(id), [openDeck]);
  const onMatchups = useCallback((tag: string) => openMatchupTag(tag), [openMatchupTag]);

  if (!meta) return <Loading text={t("daily.loading")} />;
  const top = meta && format ? topDeckForMode(format, mode, meta.decks) : undefined;
  const MODE = mode.toUpperCase();

  return (
    <section className="daily-page" data-page-view="daily">
      <PageSlot name="daily.trackerOnboarding" />
      <PageSlot name="daily.autostartPrompt" />
      {idle ? <PageSlot name="daily.sessionWrap" /> : null}
      <header className="page-head">
        <h2>{t("daily.todaysLists", { date: meta.date })}</h2>
        <p>{t("daily.todaysListsBlurb")}</p>
      </header>
      <FormatTabs bundle={meta} shown={format} onPick={setDailyFormatId} />
      <div className="pulses">
        <PageSlot name="daily.banPulse" />
        <PageSlot name="daily.setPulse" />
      </div>
      {top && format ? (
        <DeckToBeat deck={top} format={format} mode={mode} move={moveOf(moves, top)} record={recordFor(top.archetype || top.name)} />
      ) : null}
      <FilterBar />
      {format ? (
        <section className="board" aria-label="Board">
          <h3 className="board__heading">
            {format.name} · top {shown.length} · {MODE}
          </h3>
          {shown.length === 0 ? (
            <p className="board__empty">No decks match these filters.</p>
          ) : (
            <div className="board__grid">
              {shown.map((deck) => (
                <DeckCard
                  key={deck.id}
                  deck={deck}
                  move={moveOf(moves, deck)}
                  record={recordFor(deck.archetype || deck.name)}
                  onOpen={onOpen}
                  onOpenMatchups={onMatchups}
                />
              ))}
            </div>
          )}
        </section>
      ) : null}
      {idle ? (
        <>
          <div className="widget-row">
            <Digest lastOpenAt={lastOpenAt} formatId={format?.id} mode={mode} />
            <PageSlot name="daily.coachNotes" />
          </div>
          <div className="widget-row">
            {format ? <MetaTimeline format={format} board={board} mode={mode} /> : null}
            <PageSlot name="daily.youVsMeta" />
          </div>
          <PageSlot name="daily.youVsOpponents" />
        </>
      ) : null}
    </section>
  );
}

