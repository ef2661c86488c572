import { useEffect, useRef, useState, type CSSProperties } from "react";
import { overlaySetWindowMode, overlayUserClose } from "../bridge/commands";
import { overlaySetClickThrough } from "../bridge/companionWindows";
import { useLocale } from "../i18n";
import { demoFromAddress } from "./demoLive";
import { DRAG_ATTR, onDragRegion } from "./dragRegion";
import { useCompanionFrame } from "./frame";
import { libraryDenominator, type LiveMatch } from "./liveMatch";
import { OverlayCardGroups } from "./OverlayCardGroups";
import { OverlayHint } from "./OverlayHint";
import {
  canClickThrough,
  clockText,
  distinctCount,
  groupLibrary,
  groupSeen,
  hasSideboardTab,
  libraryLandChance,
} from "./overlayModel";
import { closingCommand, writeOverlayPrefs, type OverlayPrefsPatch } from "./overlayPrefs";
import { OverlayQuickMenu } from "./OverlayQuickMenu";
import { overlayView } from "./overlayView";
import { PostMatchSummary } from "./PostMatchSummary";
import { useLiveFeed } from "./useLiveFeed";
import { useOverlayReads } from "./useOverlayReads";
import { useOverlaySizing } from "./useOverlaySizing";

type Tab = "deck" | "side" | "opp";
const drag = { [DRAG_ATTR]: "" };
const dragDeep = { [DRAG_ATTR]: "deep" };

// The in-match overlay: the bar with the opponent and quick numbers, and when expanded the library
// with each card's chance to be drawn next, the sideboard, the opponent's cards and after the match a
// summary.
export default function OverlayApp() {
  const [prefs, reread] = useCompanionFrame();
  const { t } = useLocale();
  const feed = useLiveFeed(demoFromAddress);
  const [tab, setTab] = useState<Tab>("deck");
  const [menuOpen, setMenuOpen] = useState(false);
  const [hovered, setHovered] = useState(false);
  const [now, setNow] = useState(() => Date.now());
  const lastModeSent = useRef<boolean | undefined>(undefined);
  const shellRef = useRef<HTMLDivElement>(null);

  // The shown match: the live one while it plays or has ended; in companion mode the last one shown.
  const kept = feed.lastShown;
  const live = feed.live;
  const liveShown = live && (live.phase === "playing" || live.phase === "ended") ? live : undefined;
  const companion = prefs.windowMode === "companion";
  const shown: LiveMatch | undefined = liveShown ?? (companion && kept ? kept.match : undefined);
  const keptOnly = !liveShown && shown !== undefined;
  const playing = shown?.phase === "playing";
  const ended = shown?.phase === "ended";
  const chooser = !prefs.windowModeChosen && playing;

  // Window mode and click-through follow the preferences, from this page or any other.
  useEffect(() => {
    if (lastModeSent.current !== companion) {
      lastModeSent.current = companion;
      void overlaySetWindowMode(companion);
    }
    if (!companion) void overlaySetClickThrough(canClickThrough() && prefs.clickThrough);
  }, [companion, prefs.clickThrough]);

  const { seams, metaOf, guessed, records, matchup, summary } = useOverlayReads(shown, feed.history, ended && prefs.postMatch, t);
  const { compact, narrow, setExpanded, onResizeHandle, onBarDragStart } = useOverlaySizing({
    prefs,
    reread,
    liveShown,
    updates: feed.updates,
    chooser,
    summary,
    shell: shellRef,
  });

  // A new match opens on the deck tab.
  const tabMatchId = useRef<string | undefined>(undefined);
  useEffect(() => {
    if (!liveShown || liveShown.phase !== "playing" || tabMatchId.current === liveShown.matchId) return;
    tabMatchId.current = liveShown.matchId;
    setTab("deck");
  }, [liveShown]);

  // The clock ticks while a live match plays and the window can be seen (a hidden window does no work
  // every second for nobody; it reads the time again when it is shown); a kept match's clock stands still.
  const startedAt = shown?.startedAt;
  useEffect(() => {
    if (!playing || keptOnly) return;
    let id: ReturnType<typeof setInterval> | undefined;
    const follow = () => {
      if (id !== undefined) clearInterval(id);
      id = undefined;
      if (document.visibilityState === "hidden") return;
      setNow(Date.now());
      id = setInterval(() => setNow(Date.now()), 1000);
    };
    follow();
    document.addEventListener("visibilitychange", follow);
    return () => {
      document.removeEventListener("visibilitychange", follow);
      if (id !== undefined) clearInterval(id);
    };
  }, [playing, keptOnly, startedAt]);
  const clockAt = keptOnly && kept ? kept.at : now;


  // Menu changes: stored for every page, then read back.
  const patch = (p: OverlayPrefsPatch) => {
    writeOverlayPrefs(p);
    reread();
  };
  const chooseMode = (mode: "overlay" | "companion") => {
    patch({ overlayWindowMode: mode, overlayWindowModeChosen: true });
  };

  if (!shown) return null;

  const expanded = !compact;
  const guess = guessed.guess;
  const queueKind = seams.records.queueKind(shown.eventId);
  const view = overlayView(
    { shown, prefs, compact, chooser, companion, hovered, menuOpen, clickThroughAllowed: canClickThrough(), guess, matchup, queueKind },
    t,
  );
  const style = { "--overlay-alpha": view.alpha } as CSSProperties;
  const denominator = libraryDenominator(shown);
  const land = libraryLandChance(shown.library, denominator, metaOf);
  const distinctSeen = distinctCount(shown.opponentSeen);
  const season = records.season;
  const session = records.session;

  return (
    <div ref={shellRef} className={view.classes} style={style} onMouseEnter={() => setHovered(true)} onMouseLeave={() => setHovered(false)}>
      <div className="overlay-handle is-east" onMouseDown={onResizeHandle("East")} />
      <div className="overlay-handle is-west" onMouseDown={onResizeHandle("West")} />
      {expanded && (
        <>
          <div className="overlay-handle is-north" onMouseDown={onResizeHandle("North")} />
          <div className="overlay-handle is-south" onMouseDown={onResizeHandle("South")} />
          <div className="overlay-handle is-southeast" onMouseDown={onResizeHandle("SouthEast")} />
        </>
      )}
      <div
        className="overlay-bar"
        {...drag}
        onPointerDown={(e) => {
          if (e.button === 0 && onDragRegion(e.nativeEvent)) onBarDragStart();
        }}
      >
        {/* The text gives way before the buttons (see the style sheet). */}
        <span className="overlay-bar__text" {...drag}>
          <span className={`overlay-pill${ended ? " is-result" : ""}`} {...drag}>
            {view.resultPill ?? t("common.vs")}
          </span>
          <span className="overlay-bar__opponent" {...drag} title={view.opponent}>
            {view.opponent}
          </span>
          {guess && (
            <span className="overlay-bar__guess" {...drag} title={view.guessTitle}>
              {view.guessWords?.map((word, i) => (
                <span key={i} {...drag}>
                  {word}
                </span>
              ))}
            </span>
          )}
          {compact && (
            <>
              {prefs.barRecord && session.wins + session.losses > 0 && (
                <span
                  className="overlay-bar__record"
                  {...drag}
                  title={
                    season.wins + season.losses > 0
                      ? t("overlay.sessionTitleSeason", { wins: session.wins, losses: session.losses, sw: season.wins, sl: season.losses, wr: season.wr ?? 0 })
                      : t("overlay.sessionTitle", { wins: session.wins, losses: session.losses })
                  }
                >
                  {session.wins}–{session.losses}
                </span>
              )}
              {land && (
                <span
                  className="overlay-bar__land"
                  {...drag}
                  title={land.lands === 1 ? t("overlay.landTitleOne", { pct: land.text }) : t("overlay.landTitle", { pct: land.text, n: land.lands })}
                >
                  {narrow ? `${land.text}%` : t("overlay.landLabel", { pct: land.text })}
                </span>
              )}
              {playing && shown.turn !== undefined && (
                <span className="overlay-bar__turn" {...drag} title={view.turnTitle}>
                  T{shown.turn}
                </span>
              )}
              {playing && prefs.barClock && (
                <span className="overlay-bar__clock" {...drag}>
                  {clockText(shown.startedAt, clockAt)}
                </span>
              )}
            </>
          )}
        </span>
        <button
          type="button"
          className="overlay-bar__toggle"
          title={expanded ? t("overlay.collapse") : t("overlay.expand")}
          aria-label={expanded ? t("overlay.collapse") : t("overlay.expand")}
          onClick={() => void setExpanded(compact, true)}
        >
          {expanded ? "▴" : "▾"}
        </button>
        {companion && (
          <button type="button" className="overlay-bar__close" title={t("overlay.closeWindow")} aria-label={t("overlay.closeWindow")} onClick={() => void closingCommand(overlayUserClose)}>
            ×
          </button>
        )}
      </div>
      {chooser && (
        <div className="overlay-chooser" role="group" aria-label={t("overlay.chooserAria")}>
          <div className="overlay-chooser__title">{t("overlay.chooserTitle")}</div>
          <button type="button" onClick={() => chooseMode("overlay")}>
            <strong>{t("overlay.hudTitle")}</strong>
            <span>{t("overlay.hudBlurb")}</span>
          </button>
          <button type="button" onClick={() => chooseMode("companion")}>
            <strong>{t("overlay.windowTitle")}</strong>
            <span>{t("overlay.windowBlurb")}</span>
          </button>
        </div>
      )}
      {expanded && !chooser && (
        <>
          <div className="overlay-sub" {...dragDeep}>
            <span className="overlay-sub__deck">{shown.deckName?.trim() || "…"}</span>
            <span className="overlay-sub__facts">
              {guess && matchup ? (
                <span title={t("overlay.matchupTitle", { arch: guess.archetype })}>
                  {t("overlay.matchupFacts", { arch: guess.archetype, detail: matchup.detail })}
                </span>
              ) : (
                <span title={t("overlay.seenCountTitle")}>{t("overlay.seenCount", { n: distinctSeen })}</span>
              )}
              {season.wins + season.losses > 0 && (
                <span title={t("overlay.seasonDeckTitle", { wr: season.wr ?? 0 })}>
                  {season.wins}–{season.losses}
                </span>
              )}
              {playing && shown.turn !== undefined && <span title={t("overlay.currentTurn")}>T{shown.turn}</span>}
              {playing && view.playDraw && <span title={view.playDraw.title}>{view.playDraw.text}</span>}
              {playing && (shown.mulligans ?? 0) > 0 && <span title={t("overlay.mulligansTitle")}>M{shown.mulligans}</span>}
              <span>{shown.bestOf > 1 ? `Bo${shown.bestOf}` : "Bo1"}</span>
              {view.queueText && (
                <span className={`chip queue-${queueKind}`} title={seams.records.queueLabel(shown.eventId)}>
                  {view.queueText}
                </span>
              )}
              {playing && <span className="overlay-sub__clock">{clockText(shown.startedAt, clockAt)}</span>}
            </span>
          </div>
          {summary ? (
            <PostMatchSummary summary={summary} season={season} archetype={guess?.archetype} />
          ) : (
            <>
              <div className="overlay-tabs" role="tablist">
                <button type="button" role="tab" aria-selected={tab === "deck"} onClick={() => setTab("deck")}>
                  {t("overlay.myDeck")}
                </button>
                {hasSideboardTab(shown) && (
                  <button type="button" role="tab" aria-selected={tab === "side"} onClick={() => setTab("side")}>
                    {t("overlay.sideboard")}
                    {(shown.sideboardTotal ?? 0) > 0 && ` · ${shown.sideboardTotal}`}
                  </button>
                )}
                <button type="button" role="tab" aria-selected={tab === "opp"} onClick={() => setTab("opp")}>
                  {t("overlay.opponent")}
                  {distinctSeen > 0 && ` · ${distinctSeen}`}
                </button>
              </div>
              <div className="overlay-body-list" role="tabpanel">
                {tab === "deck" &&
                  (shown.library.length === 0 ? (
                    <OverlayHint title={t("overlay.listeningDeck")} hint={t("overlay.listeningDeckHint")} />
                  ) : (
                    <OverlayCardGroups groups={groupLibrary(shown.library, metaOf)} chanceOver={denominator} />
                  ))}
                {tab === "side" &&
                  (shown.sideboard.length === 0 ? (
                    <OverlayHint title={t("overlay.waitingSide")} hint={t("overlay.waitingSideHint")} />
                  ) : (
                    <OverlayCardGroups groups={groupLibrary(shown.sideboard, metaOf)} />
                  ))}
                {tab === "opp" && (
                  <>
                    {guessed.untracked && (
                      <div
                        className="overlay-note"
                        title={t("overlay.untrackedTitle", { queue: seams.records.queueLabel(shown.eventId) })}
                      >
                        {t("overlay.untracked")}
                      </div>
                    )}
                    {guess && (
                      <div className="overlay-reads">
                        {t("overlay.readsLike")} <strong>{guess.archetype}</strong>
                        {matchup && ` · ${t("overlay.youRecord", { detail: matchup.detail })}`}
                      </div>
                    )}
                    {shown.opponentSeen.length === 0 ? (
                      <OverlayHint title={t("overlay.nothingRevealed")} hint={t("overlay.nothingRevealedHint")} />
                    ) : (
                      <OverlayCardGroups groups={groupSeen(shown.opponentSeen, metaOf)} seen />
                    )}
                  </>
                )}
              </div>
            </>
          )}
          <div className="overlay-foot">
            <button type="button" className="overlay-gear" title={t("overlay.gearTitle")} aria-label={t("overlay.gearTitle")} aria-expanded={menuOpen} onClick={() => setMenuOpen((o) => !o)}>
              ⚙
            </button>
            {menuOpen && (
              <OverlayQuickMenu
                prefs={prefs}
                expanded={expanded}
                patch={patch}
                onExpanded={(on) => void setExpanded(on, true)}
                onClickThrough={() => {
                  patch({ overlayClickThrough: true });
                  setMenuOpen(false);
                  void overlaySetClickThrough(true);
                }}
              />
            )}
          </div>
        </>
      )}
    </div>
  );
}

