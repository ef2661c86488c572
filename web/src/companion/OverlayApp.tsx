import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties, type MouseEvent as ReactMouseEvent } from "react";
import { overlaySetPostMatch, overlaySetWindowMode, overlayUserClose } from "../bridge/commands";
import { overlaySetClickThrough } from "../bridge/companionWindows";
import { listenNative } from "../bridge/events";
import { inDesktopShell } from "../bridge/native";
import { startWindowResize } from "../bridge/window";
import { useLocale } from "../i18n";
import { demoLiveMatch, demoMatches } from "./demoLive";
import { DRAG_ATTR, onDragRegion } from "./dragRegion";
import { useCompanionFrame } from "./frame";
import { startLayerResize } from "./layerDrag";
import { libraryDenominator, type LiveMatch } from "./liveMatch";
import { META_LAST_GOOD_KEY } from "../meta/metaKeys";
import { createMoveSaver } from "./moveSaver";
import {
  canClickThrough,
  cardName,
  clockText,
  distinctCount,
  drawChance,
  groupLibrary,
  groupSeen,
  hasSideboardTab,
  libraryLandChance,
  liveHasContent,
  manaSymbols,
  matchupLine,
  percentText,
  pipColour,
  pipText,
  playDrawLabel,
  safeArtUrl,
  type CardGroup,
  type MetaOf,
} from "./overlayModel";
import { closingCommand, writeOverlayPrefs, type OverlayPrefs, type OverlayPrefsPatch } from "./overlayPrefs";
import { gamesOnDeck, seasonRecord, sessionRecord } from "./overlayRecords";
import {
  applyExtent,
  BAR_HEIGHT,
  CHOOSER_MIN_HEIGHT,
  COMPACT_TOLERANCE,
  currentSize,
  extentOf,
  GROWTH_GUARD_MS,
  GUARD_MS,
  INITIAL_HEIGHT,
  INITIAL_WIDTH,
  keepOnScreen,
  MAX_HEIGHT,
  MIN_EXPANDED_HEIGHT,
  overlaySnapAndSave,
  readStoredGeometry,
  RESIZE_SAVE_DELAY_MS,
  saveOverlayGeometry,
  SUMMARY_MIN_HEIGHT,
} from "./overlaySizing";
import { PostMatchSummary } from "./PostMatchSummary";
import { buildSummary } from "./postMatchSummary";
import { companionSeams } from "./seams";
import { useLiveFeed } from "./useLiveFeed";

type Tab = "deck" | "side" | "opp";
const drag = { [DRAG_ATTR]: "" };
const dragDeep = { [DRAG_ATTR]: "deep" };

function demoQuery(): URLSearchParams | undefined {
  const hash = typeof location === "undefined" ? "" : location.hash;
  const q = hash.indexOf("?");
  const params = new URLSearchParams(q >= 0 ? hash.slice(q + 1) : (location?.search ?? ""));
  return params.has("demo") ? params : undefined;
}

function demoData() {
  const q = demoQuery();
  if (!q) return { live: null, history: [] };
  const options = { ended: q.get("phase") === "ended", bo3: q.has("bo3"), untracked: q.has("untracked"), fresh: q.has("fresh") };
  return { live: demoLiveMatch(options), history: demoMatches(options) };
}

// The window's sizing memory: values that steer the window but never cause drawing.
interface Sizing {
  expandedHeight: number;
  width: number;
  compact: boolean;
  guard: boolean;
  guardTimer?: ReturnType<typeof setTimeout>;
  beforeGrowth?: { height: number; expanded: boolean };
  pendingExpand: boolean;
  sizedMatchId?: string;
  grownMatchId?: string;
  lastModeSent?: boolean;
}

// The in-match overlay: the bar with the opponent and quick numbers, and when expanded the library
// with each card's chance to be drawn next, the sideboard, the opponent's cards and after the match a
// summary.
export default function OverlayApp() {
  const [prefs, reread] = useCompanionFrame();
  const { t } = useLocale();
  const feed = useLiveFeed(demoData);
  const desktop = inDesktopShell();
  const [compact, setCompactState] = useState(() => !prefs.startExpanded);
  const [tab, setTab] = useState<Tab>("deck");
  const [menuOpen, setMenuOpen] = useState(false);
  const [hovered, setHovered] = useState(false);
  const [metaVersion, setMetaVersion] = useState(0);
  const [now, setNow] = useState(() => Date.now());
  const sizing = useRef<Sizing>({ expandedHeight: INITIAL_HEIGHT, width: INITIAL_WIDTH, compact: !prefs.startExpanded, guard: false, pendingExpand: false });
  const barSaver = useRef<ReturnType<typeof createMoveSaver> | undefined>(undefined);
  const prefsRef = useRef<OverlayPrefs>(prefs);
  prefsRef.current = prefs;

  const setCompact = useCallback((value: boolean) => {
    sizing.current.compact = value;
    setCompactState(value);
  }, []);
  const guard = useCallback((ms: number) => {
    const s = sizing.current;
    s.guard = true;
    if (s.guardTimer !== undefined) clearTimeout(s.guardTimer);
    s.guardTimer = setTimeout(() => {
      s.guard = false;
      s.guardTimer = undefined;
    }, ms);
  }, []);
  const savedExpanded = () => sizing.current.beforeGrowth?.expanded ?? !sizing.current.compact;
  const save = useCallback(() => void saveOverlayGeometry(sizing.current.expandedHeight, savedExpanded()), []);

  // The shown match: the live one while it plays or has ended; in companion mode the last one shown.
  const kept = feed.lastShown;
  const live = feed.live;
  const liveShown = live && (live.phase === "playing" || live.phase === "ended") ? live : undefined;
  const companion = prefs.windowMode === "companion";
  const shown: LiveMatch | undefined = liveShown ?? (companion && kept ? kept.match : undefined);
  const keptOnly = !liveShown && shown !== undefined;
  const playing = shown?.phase === "playing";
  const ended = shown?.phase === "ended";

  // Window mode and click-through follow the preferences, from this page or any other.
  useEffect(() => {
    const s = sizing.current;
    if (s.lastModeSent !== companion) {
      s.lastModeSent = companion;
      void overlaySetWindowMode(companion);
    }
    if (!companion) void overlaySetClickThrough(canClickThrough() && prefs.clickThrough);
  }, [companion, prefs.clickThrough]);

  // Start-up sizing and the window's own notifications.
  useEffect(() => {
    if (!desktop) return;
    let alive = true;
    const s = sizing.current;
    void (async () => {
      const [stored, size] = await Promise.all([readStoredGeometry(), currentSize()]);
      if (!alive) return;
      if (stored) {
        s.expandedHeight = Math.max(stored.height, MIN_EXPANDED_HEIGHT);
        s.width = stored.width;
        s.pendingExpand = stored.expanded;
        setCompact(true);
        await applyExtent(stored.width, BAR_HEIGHT, true);
      } else if (size) {
        s.expandedHeight = Math.max(size.height, MIN_EXPANDED_HEIGHT);
        s.width = size.width;
        const c = !prefsRef.current.startExpanded;
        setCompact(c);
        if (c && size.height > COMPACT_TOLERANCE) await applyExtent(size.width, BAR_HEIGHT, true);
      }
    })();
    const saver = createMoveSaver(() => void overlaySnapAndSave(s.expandedHeight, savedExpanded()));
    barSaver.current = saver;
    let resizeTimer: ReturnType<typeof setTimeout> | undefined;
    const offResized = listenNative("mlg://resized", () => {
      if (s.guard) return;
      if (resizeTimer !== undefined) clearTimeout(resizeTimer);
      resizeTimer = setTimeout(() => {
        resizeTimer = undefined;
        void currentSize().then((size) => {
          if (!size) return;
          s.width = size.width;
          if (!s.compact && size.height >= MIN_EXPANDED_HEIGHT) s.expandedHeight = size.height;
          void saveOverlayGeometry(s.expandedHeight, savedExpanded());
        });
      }, RESIZE_SAVE_DELAY_MS);
    });
    return () => {
      alive = false;
      saver.release();
      barSaver.current = undefined;
      offResized();
      if (resizeTimer !== undefined) clearTimeout(resizeTimer);
      if (s.guardTimer !== undefined) clearTimeout(s.guardTimer);
    };
  }, [desktop, setCompact]);

  // Expanding or collapsing. `remember` stores the state as the start state and saves the geometry
  // (the user's toggle); the page's own temporary growth does neither.
  const setExpanded = useCallback(
    async (expanded: boolean, remember: boolean, height?: number) => {
      const s = sizing.current;
      if (expanded === !s.compact && height === undefined) return;
      if (remember) {
        writeOverlayPrefs({ overlayStartExpanded: expanded });
        reread();
      }
      setCompact(!expanded);
      if (!inDesktopShell()) return;
      guard(GUARD_MS);
      if (!expanded) {
        const size = await currentSize();
        const restore = s.beforeGrowth?.height;
        if (restore !== undefined) s.expandedHeight = restore;
        else if (size && size.height >= MIN_EXPANDED_HEIGHT && size.height <= MAX_HEIGHT) s.expandedHeight = size.height;
        s.beforeGrowth = undefined;
        await applyExtent(s.width, BAR_HEIGHT, true);
      } else {
        await applyExtent(s.width, height ?? Math.max(s.expandedHeight, MIN_EXPANDED_HEIGHT), false);
        await keepOnScreen();
      }
      if (remember) await saveOverlayGeometry(s.expandedHeight, savedExpanded());
    },
    [guard, reread, setCompact],
  );

  // A new match: the deck tab, and the stored or wished-for size.
  useEffect(() => {
    if (!liveShown || liveShown.phase !== "playing") return;
    const s = sizing.current;
    if (s.sizedMatchId === liveShown.matchId) return;
    s.sizedMatchId = liveShown.matchId;
    setTab("deck");
    if (!inDesktopShell()) {
      setCompact(!prefsRef.current.startExpanded);
      return;
    }
    void (async () => {
      const grown = s.beforeGrowth;
      if (grown) {
        s.beforeGrowth = undefined;
        const size = await currentSize();
        if (!s.compact && size && size.height > Math.max(s.expandedHeight, MIN_EXPANDED_HEIGHT) + 2) {
          guard(GUARD_MS);
          await applyExtent(s.width, Math.max(s.expandedHeight, MIN_EXPANDED_HEIGHT), false);
        }
      }
      const stored = await readStoredGeometry();
      s.width = stored?.width ?? s.width;
      s.expandedHeight = Math.max(stored?.height ?? s.expandedHeight, MIN_EXPANDED_HEIGHT);
      const wanted = stored ? stored.expanded : prefsRef.current.startExpanded;
      guard(GUARD_MS);
      if (wanted && liveHasContent(liveShown)) {
        s.pendingExpand = false;
        setCompact(false);
        await applyExtent(s.width, s.expandedHeight, false);
        await keepOnScreen();
      } else {
        setCompact(true);
        await applyExtent(s.width, BAR_HEIGHT, true);
        s.pendingExpand = wanted;
      }
    })();
  }, [liveShown, guard, setCompact]);

  // A wished-for expansion waits for the first update with something to show.
  useEffect(() => {
    const s = sizing.current;
    if (s.pendingExpand && liveHasContent(liveShown)) {
      s.pendingExpand = false;
      void setExpanded(true, true);
    }
  }, [liveShown, feed.updates, setExpanded]);

  // Post-match growth: room for the summary, for this match only.
  useEffect(() => {
    if (!liveShown || liveShown.phase !== "ended" || !prefs.postMatch) return;
    const s = sizing.current;
    if (s.grownMatchId === liveShown.matchId) return;
    s.grownMatchId = liveShown.matchId;
    if (!inDesktopShell()) {
      setCompact(false);
      return;
    }
    void (async () => {
      const size = await currentSize();
      const height = s.compact ? s.expandedHeight : (size?.height ?? s.expandedHeight);
      if (!s.compact && height >= SUMMARY_MIN_HEIGHT) return;
      s.beforeGrowth = { height: s.compact ? s.expandedHeight : height, expanded: !s.compact };
      setCompact(false);
      guard(GROWTH_GUARD_MS);
      await applyExtent(s.width, Math.max(height, SUMMARY_MIN_HEIGHT), false);
      await keepOnScreen();
    })();
  }, [liveShown, prefs.postMatch, guard, setCompact]);

  const chooser = !prefs.windowModeChosen && playing;
  // The chooser needs room of its own.
  useEffect(() => {
    if (!chooser || !inDesktopShell()) return;
    void (async () => {
      const size = await currentSize();
      if (!size || size.height >= CHOOSER_MIN_HEIGHT) return;
      guard(GUARD_MS);
      await applyExtent(sizing.current.width, Math.max(size.height, CHOOSER_MIN_HEIGHT), false);
    })();
  }, [chooser, guard]);
  const chooserWasShown = useRef(false);
  useEffect(() => {
    if (chooser) chooserWasShown.current = true;
    else if (chooserWasShown.current && inDesktopShell()) {
      chooserWasShown.current = false;
      const s = sizing.current;
      guard(GUARD_MS);
      void applyExtent(s.width, s.compact ? BAR_HEIGHT : s.expandedHeight, s.compact);
    }
  }, [chooser, guard]);

  // The clock ticks while a live match plays; a kept match's clock stands still.
  const startedAt = shown?.startedAt;
  useEffect(() => {
    if (!playing || keptOnly) return;
    setNow(Date.now());
    const id = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(id);
  }, [playing, keptOnly, startedAt]);
  const clockAt = keptOnly && kept ? kept.at : now;

  // Card meta for every id on screen, looked up in the background.
  const seams = companionSeams();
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

  // Guess and records change only with what they are computed from, never with the library alone.
  const seenKey = shown?.opponentSeen.join(",") ?? "";
  const basicsKey = shown?.opponentBasics.join(",") ?? "";
  const eventId = shown?.eventId ?? "";
  const bestOf = shown?.bestOf ?? 1;
  const deckKeyText = `${shown?.deckId ?? ""}\u0000${shown?.deckName ?? ""}\u0000${shown?.deckHash ?? ""}`;
  const history = feed.history;
  // The guess reads the seen cards' meta: it runs again when more of them became known.
  const seenKnown = useMemo(
    () => (shown ? shown.opponentSeen.filter((id) => seams.cards.metaOf(id) !== undefined).length : 0),
    [seenKey, metaVersion, seams],
  );
  const guessed = useMemo(() => {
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
  const records = useMemo(() => {
    const at = Date.now();
    const deck = shown ? { deckId: shown.deckId, deckName: shown.deckName, deckHash: shown.deckHash } : {};
    return {
      season: seasonRecord(history, deck, at, seams.records),
      session: sessionRecord(history, at, seams.records),
      onDeck: shown ? gamesOnDeck(history, deck, seams.records) : [],
    };
  }, [history, deckKeyText, seams]);
  const matchup = useMemo(() => {
    const g = guessed.guess;
    if (!g) return undefined;
    try {
      return matchupLine(seams.guess.archetypeSplits(records.onDeck), g.archetype, 2);
    } catch {
      return undefined;
    }
  }, [guessed, records, seams]);
  const summary = useMemo(
    () => (shown && ended && prefs.postMatch ? buildSummary(shown, history, Date.now(), seams.records) : undefined),
    [shown, ended, prefs.postMatch, history, seams],
  );

  // Menu changes: stored for every page, then read back.
  const patch = useCallback(
    (p: OverlayPrefsPatch) => {
      writeOverlayPrefs(p);
      reread();
    },
    [reread],
  );
  const chooseMode = (mode: "overlay" | "companion") => {
    patch({ overlayWindowMode: mode, overlayWindowModeChosen: true });
  };

  const onResizeHandle = (edge: string) => (event: ReactMouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const s = sizing.current;
    const started = startLayerResize({
      edge,
      event,
      apply: ({ width, height }) => {
        s.width = extentOf(width, height, s.compact).width;
        if (!s.compact && height >= MIN_EXPANDED_HEIGHT) s.expandedHeight = Math.min(height, MAX_HEIGHT);
        void applyExtent(s.width, s.compact ? BAR_HEIGHT : s.expandedHeight, s.compact);
      },
      onEnd: save,
    });
    if (started) return;
    void startWindowResize(edge);
    setTimeout(() => {
      void currentSize().then((size) => {
        if (!size) return;
        s.width = size.width;
        if (!s.compact && size.height >= MIN_EXPANDED_HEIGHT) s.expandedHeight = size.height;
        save();
      });
    }, GUARD_MS);
  };

  if (!shown) return null;

  const expanded = !compact;
  const clickThroughOn = canClickThrough() && prefs.clickThrough;
  const dim = !companion && prefs.idleDim && !hovered && !clickThroughOn && !menuOpen && !ended && !chooser;
  const classes = [
    "overlay-shell",
    `density-${prefs.density}`,
    ended ? "is-ended" : "",
    shown.result ? `is-${shown.result.replace(/[^a-z]/gi, "")}` : "",
    compact && !chooser ? "is-compact" : "",
    dim ? "is-dim" : "",
    companion ? "is-companion" : "",
  ]
    .filter(Boolean)
    .join(" ");
  const style = { "--overlay-alpha": companion ? 1 : prefs.opacity } as CSSProperties;

  const guess = guessed.guess;
  const denominator = libraryDenominator(shown);
  const land = libraryLandChance(shown.library, denominator, metaOf);
  const distinctSeen = distinctCount(shown.opponentSeen);
  const opponent = shown.opponentName?.trim() || "Opponent";
  const resultPill = ended
    ? shown.result === "win"
      ? t("common.victory")
      : shown.result === "loss"
        ? t("common.defeat")
        : shown.result === "draw"
          ? t("common.draw")
          : t("common.ended")
    : undefined;
  const guessTitle = guess
    ? guess.confidence !== undefined && matchup
      ? t("overlay.inferredBoth", { pct: percentText(guess.confidence), arch: guess.archetype, detail: matchup.detail })
      : guess.confidence !== undefined
        ? t("overlay.inferredConf", { pct: percentText(guess.confidence) })
        : matchup
          ? t("overlay.inferredMu", { arch: guess.archetype, detail: matchup.detail })
          : t("overlay.inferred")
    : undefined;
  const season = records.season;
  const session = records.session;
  const narrow = sizing.current.width < 200;
  const turnTitle =
    shown.turn === undefined
      ? ""
      : shown.onPlay === true
        ? t("overlay.turnPlay", { n: shown.turn })
        : shown.onPlay === false
          ? t("overlay.turnDraw", { n: shown.turn })
          : t("overlay.turn", { n: shown.turn });
  const playDraw = playDrawLabel(shown.onPlay);
  const queueKind = seams.records.queueKind(shown.eventId);
  const queueText = queueKind === "ranked" ? "Ranked" : queueKind === "unranked" ? "Unranked" : undefined;

  return (
    <div className={classes} style={style} onMouseEnter={() => setHovered(true)} onMouseLeave={() => setHovered(false)}>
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
          if (e.button === 0 && onDragRegion(e.nativeEvent)) barSaver.current?.begin();
        }}
      >
        <span className={`overlay-pill${ended ? " is-result" : ""}`} {...drag}>
          {resultPill ?? t("common.vs")}
        </span>
        <span className="overlay-bar__opponent" {...drag} title={opponent}>
          {opponent}
        </span>
        {guess && (
          <span className="overlay-bar__guess" {...drag} title={guessTitle}>
            {" · "}
            {guess.archetype}
            {guess.confidence !== undefined && ` ${percentText(guess.confidence)}`}
            {expanded && matchup && ` · ${matchup.short}`}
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
              <span className="overlay-bar__turn" {...drag} title={turnTitle}>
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
                <span title={`Personal matchup vs ${guess.archetype} (cards actually seen in past games)`}>
                  vs {guess.archetype}: {matchup.detail}
                </span>
              ) : (
                <span title="Distinct opponent cards observed this match">{distinctSeen} seen</span>
              )}
              {season.wins + season.losses > 0 && (
                <span title={`${season.wr ?? 0}% this season with this deck`}>
                  {season.wins}–{season.losses}
                </span>
              )}
              {playing && shown.turn !== undefined && <span title="Current turn">T{shown.turn}</span>}
              {playing && playDraw && <span title={playDraw === "Play" ? "You are on the play" : "You are on the draw"}>{playDraw}</span>}
              {playing && (shown.mulligans ?? 0) > 0 && <span title="Mulligans taken this game">M{shown.mulligans}</span>}
              <span>{shown.bestOf > 1 ? `Bo${shown.bestOf}` : "Bo1"}</span>
              {queueText && (
                <span className={`chip queue-${queueKind}`} title={seams.records.queueLabel(shown.eventId)}>
                  {queueText}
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
                    <Hint title={t("overlay.listeningDeck")} hint={t("overlay.listeningDeckHint")} />
                  ) : (
                    <CardGroups groups={groupLibrary(shown.library, metaOf)} chanceOver={denominator} />
                  ))}
                {tab === "side" &&
                  (shown.sideboard.length === 0 ? (
                    <Hint title={t("overlay.waitingSide")} hint={t("overlay.waitingSideHint")} />
                  ) : (
                    <CardGroups groups={groupLibrary(shown.sideboard, metaOf)} />
                  ))}
                {tab === "opp" && (
                  <>
                    {guessed.untracked && (
                      <div
                        className="overlay-note"
                        title={`${seams.records.queueLabel(shown.eventId)} — Marrowlight tracks the Standard and Pioneer metagames, so there is no deck list to match this opponent against. Guessing from the Standard field would name a deck they are not playing. Revealed cards below are tracked as normal.`}
                      >
                        {t("overlay.untracked")}
                      </div>
                    )}
                    {guess && (
                      <div className="overlay-reads">
                        {t("overlay.readsLike")} <strong>{guess.archetype}</strong>
                        {matchup && ` · you ${matchup.detail}`}
                      </div>
                    )}
                    {shown.opponentSeen.length === 0 ? (
                      <Hint title={t("overlay.nothingRevealed")} hint={t("overlay.nothingRevealedHint")} />
                    ) : (
                      <CardGroups groups={groupSeen(shown.opponentSeen, metaOf)} seen />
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
              <QuickMenu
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

function Hint(props: { title: string; hint: string }) {
  return (
    <div className="overlay-hint">
      <div className="overlay-hint__title">{props.title}</div>
      <div className="overlay-hint__text">{props.hint}</div>
    </div>
  );
}

// Card rows by group; with `chanceOver` each row shows and is shaded by its next-card chance.
function CardGroups(props: { groups: CardGroup[]; chanceOver?: number; seen?: boolean }) {
  const { t } = useLocale();
  const { groups, chanceOver, seen } = props;
  let best = 0;
  if (chanceOver !== undefined)
    for (const g of groups) for (const r of g.rows) best = Math.max(best, drawChance(r.remaining, chanceOver) ?? 0);
  const labels = { land: t("common.lands"), creature: t("common.creatures"), spell: t("common.spells") };
  return (
    <div className="overlay-groups">
      {groups.map((g) => (
        <section key={g.id} className={`overlay-group is-${g.id}`}>
          <div className="overlay-group__head" {...dragDeep}>
            {labels[g.id]} <span className="count">{g.remaining}</span>
          </div>
          {g.rows.map((r) => {
            const name = cardName(r.grpId, r.meta);
            const chance = chanceOver !== undefined ? drawChance(r.remaining, chanceOver) : undefined;
            const pips = manaSymbols(r.meta?.manaCost);
            const art = safeArtUrl(r.meta?.artUrl);
            const shade = chanceOver !== undefined && best > 0 ? (chance ?? 0) / best : 0;
            return (
              <div key={r.grpId} className="overlay-row" style={{ "--shade": shade } as CSSProperties} data-grp={r.grpId}>
                <span className="overlay-row__count" title={seen ? `${Math.max(1, r.remaining)} shown` : undefined}>
                  {seen ? Math.max(1, r.remaining) : r.remaining}
                </span>
                {art ? <img className="overlay-row__art" src={art} width={30} height={42} loading="lazy" alt="" /> : <span className="overlay-row__art is-empty" />}
                <span className="overlay-row__name" title={seen && r.remaining > 1 ? `${r.remaining}× ${name}` : name}>
                  {name}
                </span>
                {pips.length >= 1 && pips.length <= 5 && (
                  <span className="overlay-row__pips">
                    {pips.map((p, i) => (
                      <span key={i} className={`pip pip-${pipColour(p)}`}>
                        {pipText(p)}
                      </span>
                    ))}
                  </span>
                )}
                {chanceOver !== undefined && (
                  <span className="overlay-row__chance" title="Chance this is the next card drawn">
                    {chance === undefined ? "—" : `${chance}%`}
                  </span>
                )}
              </div>
            );
          })}
        </section>
      ))}
    </div>
  );
}

function QuickMenu(props: {
  prefs: OverlayPrefs;
  expanded: boolean;
  patch: (p: OverlayPrefsPatch) => void;
  onExpanded: (on: boolean) => void;
  onClickThrough: () => void;
}) {
  const { t } = useLocale();
  const { prefs, patch } = props;
  const pct = Math.round(prefs.opacity * 100);
  return (
    <div className="overlay-menu" role="menu" aria-label={t("overlay.menuAria")}>
      <label>
        {t("overlay.opacity")}
        <input
          type="range"
          min={55}
          max={100}
          step={1}
          value={pct}
          aria-label={t("overlay.opacityAria")}
          onChange={(e) => patch({ overlayOpacity: Number(e.currentTarget.value) / 100 })}
        />
      </label>
      <div role="radiogroup" aria-label={t("overlay.windowModeAria")}>
        <button type="button" aria-pressed={prefs.windowMode === "overlay"} onClick={() => patch({ overlayWindowMode: "overlay", overlayWindowModeChosen: true })}>
          {t("overlay.overlay")}
        </button>
        <button type="button" aria-pressed={prefs.windowMode === "companion"} onClick={() => patch({ overlayWindowMode: "companion", overlayWindowModeChosen: true })}>
          {t("overlay.window")}
        </button>
      </div>
      <div role="radiogroup" aria-label={t("overlay.densityAria")}>
        {(["cozy", "compact", "minimal"] as const).map((d) => (
          <button key={d} type="button" aria-pressed={prefs.density === d} onClick={() => patch({ overlayDensity: d })}>
            {t(`overlay.${d}`)}
          </button>
        ))}
      </div>
      <label>
        <input type="checkbox" checked={prefs.idleDim} onChange={(e) => patch({ overlayIdleDim: e.currentTarget.checked })} />
        {t("overlay.idleDim")}
      </label>
      <label>
        <input type="checkbox" checked={props.expanded} onChange={(e) => props.onExpanded(e.currentTarget.checked)} />
        {t("overlay.expandedSave")}
      </label>
      <label>
        <input type="checkbox" checked={prefs.barClock} onChange={(e) => patch({ overlayBarClock: e.currentTarget.checked })} />
        {t("overlay.barClock")}
      </label>
      <label>
        <input type="checkbox" checked={prefs.barRecord} onChange={(e) => patch({ overlayBarRecord: e.currentTarget.checked })} />
        {t("overlay.barRecord")}
      </label>
      <label>
        <input
          type="checkbox"
          checked={prefs.postMatch}
          onChange={(e) => {
            const on = e.currentTarget.checked;
            patch({ overlayPostMatch: on });
            void overlaySetPostMatch(on);
          }}
        />
        {t("overlay.postMatch")}
      </label>
      {prefs.windowMode === "overlay" && canClickThrough() && (
        <button type="button" className="overlay-menu__through" title={t("overlay.clickThroughTitle")} onClick={props.onClickThrough}>
          {t("overlay.clickThrough")} <small>{t("overlay.clickThroughUndo")}</small>
        </button>
      )}
    </div>
  );
}
