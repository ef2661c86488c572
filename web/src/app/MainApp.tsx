import { useCallback, useEffect, useRef, useState } from "react";
import { mainWindowSetFullscreen } from "../bridge/mainWindow";
import { inDesktopShell } from "../bridge/native";
import { LAST_SEEN_VERSION_KEY } from "../prefs/dismissedUpdate";
import { recordAppOpen } from "../prefs/retention";
import { readText, writeText } from "../prefs/storage";
import { fetchServiceStatus, STATUS_FIRST_POLL_MS, STATUS_POLL_MS, type ServiceStatus } from "../site/serviceStatus";
import { APP_VERSION } from "../site/sites";
import { lastRefreshMs } from "../meta/metaSlice";
import { useAppStore } from "../store";
import { syncNativeSwitchesAtMount } from "../store/startupSync";
import { installTrackedRecordSource } from "../pages/deckDetail/recordSource";
import { useSeasonRecapAlert } from "../pages/climb/recapAlert";
import { registerCloudHistory } from "../cloud/cloudSeam";
import { CommandPalette } from "../chrome/CommandPalette";
import { HelpTour, useFirstStartTour } from "../chrome/HelpTour";
import { Splash } from "../chrome/Splash";
import { playCue, prewarmCues } from "../sound/player";
import { setCuePlayer } from "../tracker/soundCue";
import { Banners } from "./Banners";
import {
  useCloudSyncCadence,
  useDeepLinkCadence,
  useHealthCadence,
  useMetaCadence,
  usePrefsReloadCadence,
  useServiceStatusCadence,
  useSetsBadgeCadence,
  useTrackerCadence,
} from "./cadences";
import { Content } from "./Content";
import { shellKeyAction } from "./keyboard";
import { useOutsideLinks } from "./links";
import { Sidebar } from "./Sidebar";
import { TopBar } from "./TopBar";
import { useTrayTexts } from "./trayTexts";

export const READY_TIMEOUT_MS = 8000;

function settle(result: unknown): Promise<void> {
  return Promise.resolve(result).then(
    () => undefined,
    () => undefined,
  );
}

// The main window: sidebar, top bar, banners, error strip and the current page, with the timers and
// listeners that keep its data fresh. Everything it registers is removed when it unmounts.
export default function MainApp() {
  const page = useAppStore((s) => s.page);
  const error = useAppStore((s) => s.error);
  const clearError = useAppStore((s) => s.clearError);
  const setPage = useAppStore((s) => s.setPage);
  const openGlimmerfen = useAppStore((s) => s.openGlimmerfen);
  const refreshMeta = useAppStore((s) => s.refreshMeta);
  const refreshTracker = useAppStore((s) => s.refreshTracker);
  const reloadPrefs = useAppStore((s) => s.reloadPrefs);
  const syncCloudMatches = useAppStore((s) => s.syncCloudMatches);
  const sendHealthReportIfDue = useAppStore((s) => s.sendHealthReportIfDue);
  const handleDeepLink = useAppStore((s) => s.handleDeepLink);
  const daysUntilNextSet = useAppStore((s) => s.daysUntilNextSet);
  const setsBundle = useAppStore((s) => s.sets);
  const soundEnabled = useAppStore((s) => s.prefs.soundEnabled);

  const [ready, setReady] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [status, setStatus] = useState<ServiceStatus | null>(null);
  const [setsDays, setSetsDays] = useState<number | null>(null);
  const [lastSeenVersion, setLastSeenVersion] = useState<string | null>(() => readText(LAST_SEEN_VERSION_KEY));
  const contentRef = useRef<HTMLElement | null>(null);

  // Mount steps, once.
  useEffect(() => {
    const store = useAppStore;
    let alive = true;
    const markReady = () => {
      if (alive) setReady(true);
    };
    // The meta pages show the history's records from the first board on, not only after My Stats.
    installTrackedRecordSource();
    // The tracker's restore and deletions reach the account from its first refresh on.
    registerCloudHistory();
    void settle(store.getState().initTracker?.());
    const readyTimer = setTimeout(markReady, READY_TIMEOUT_MS);
    if (store.getState().meta) markReady();
    const refresh = store.getState().refreshMeta;
    if (refresh) void settle(refresh()).then(markReady);
    else markReady();
    recordAppOpen(Date.now());
    void syncNativeSwitchesAtMount(store);
    if (inDesktopShell()) void settle(store.getState().refreshAuth?.());
    // A first install sees no release notes: this version counts as seen.
    if (readText(LAST_SEEN_VERSION_KEY) === null) writeText(LAST_SEEN_VERSION_KEY, APP_VERSION);
    return () => {
      alive = false;
      clearTimeout(readyTimer);
      store.getState().stopTracker();
    };
  }, []);

  // Keyboard: digits open the sidebar pages (not while typing), F11 flips the fullscreen preference.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = shellKeyAction(event, event.target ?? document.activeElement);
      if (!action) return;
      if (action.action === "fullscreen") {
        event.preventDefault();
        const state = useAppStore.getState();
        state.setFullscreenPref(!state.prefs.fullscreen);
      } else if (action.action === "palette") {
        event.preventDefault();
        setPaletteOpen((open) => !open);
      } else if (action.action === "page") {
        useAppStore.getState().setPage(action.page);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  // A page opens at its top, whatever the one before was scrolled to, and its entry animation
  // restarts.
  useEffect(() => {
    const el = contentRef.current;
    if (!el) return;
    el.scrollTop = 0;
    el.classList.remove("content-enter");
    void el.offsetWidth;
    el.classList.add("content-enter");
  }, [page]);

  // Only the main window makes sounds: the tracker's cues play here, on a device opened ahead while
  // sounds are on so that the first match-end cue is not lost to the device's start.
  useEffect(() => {
    setCuePlayer(playCue);
    return () => setCuePlayer(null);
  }, []);
  useEffect(() => {
    if (soundEnabled) prewarmCues();
  }, [soundEnabled]);

  useFirstStartTour();
  useOutsideLinks();
  useTrayTexts();
  useSeasonRecapAlert();
  useTrackerCadence(refreshTracker, () => {
    if (useAppStore.getState().prefs.fullscreen) void mainWindowSetFullscreen(true);
  });
  useMetaCadence(refreshMeta, () => {
    const s = useAppStore.getState();
    return { loading: s.loading === true, hasMeta: Boolean(s.meta), lastRefresh: lastRefreshMs(s.lastRefresh) };
  });
  usePrefsReloadCadence(reloadPrefs);
  useCloudSyncCadence(ready, syncCloudMatches);
  useHealthCadence(ready, () => useAppStore.getState().prefs.healthPing, sendHealthReportIfDue);
  useDeepLinkCadence(inDesktopShell() ? handleDeepLink : undefined);
  useSetsBadgeCadence(daysUntilNextSet, setSetsDays, setsBundle);
  useServiceStatusCadence(() => fetchServiceStatus(), setStatus, STATUS_FIRST_POLL_MS, STATUS_POLL_MS);

  const gotIt = useCallback(() => {
    writeText(LAST_SEEN_VERSION_KEY, APP_VERSION);
    setLastSeenVersion(APP_VERSION);
  }, []);

  const closePalette = useCallback(() => setPaletteOpen(false), []);

  return (
    <Splash ready={ready}>
      <div className="app-shell" data-ready={ready ? "1" : "0"}>
        <Sidebar page={page} setsDays={setsDays} onOpen={setPage} onOpenGalaxy={() => openGlimmerfen("")} />
        <div className="app-main">
          <TopBar />
          <Banners status={status} lastSeenVersion={lastSeenVersion} onGotIt={gotIt} />
          <CommandPalette open={paletteOpen} onClose={closePalette} />
          <HelpTour />
          {error ? (
            <div className="error-strip" role="alert">
              <span>{error}</span>
              <button type="button" className="btn btn--small" onClick={clearError}>
                Dismiss
              </button>
            </div>
          ) : null}
          <Content contentRef={contentRef} ready={ready} />
        </div>
      </div>
    </Splash>
  );
}
