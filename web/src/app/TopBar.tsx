import { ThemeSwitch } from "../appearance/ThemeSwitch";
import { mainWindowHideToTray } from "../bridge/mainWindow";
import { inDesktopShell } from "../bridge/native";
import { openExternal } from "../bridge/openExternal";
import { useLocale } from "../i18n";
import { APP_VERSION, feedbackUrl } from "../site/sites";
import { useAppStore } from "../store";
import { ModeSwitch } from "./ModeSwitch";
import { pageTitleKey, showsModeSwitch } from "./pages";

// Opens the command palette by the same key press a user would make.
function openPalette(): void {
  window.dispatchEvent(new KeyboardEvent("keydown", { key: "k", ctrlKey: true, bubbles: true }));
}

export function TopBar() {
  const { t } = useLocale();
  const page = useAppStore((s) => s.page);
  const mode = useAppStore((s) => s.mode);
  const meta = useAppStore((s) => s.meta);
  const loading = useAppStore((s) => s.loading);
  const feedStatus = useAppStore((s) => s.feedStatus);
  const fullscreen = useAppStore((s) => s.prefs.fullscreen);
  const theme = useAppStore((s) => s.prefs.theme);
  const setMode = useAppStore((s) => s.setMode);
  const setFullscreenPref = useAppStore((s) => s.setFullscreenPref);
  const setTheme = useAppStore((s) => s.setTheme);
  const setHelpOpen = useAppStore((s) => s.setHelpOpen);

  const feedWord = feedStatus === "live" ? t("chrome.live") : feedStatus === "cached" ? t("chrome.cached") : "—";
  return (
    <header className="topbar">
      <div className="topbar__title">
        <h1>{t(pageTitleKey(page))}</h1>
        <p className="topbar__meta">
          {meta ? (
            <>
              <span className={`dot ${feedStatus ?? ""}`} aria-hidden="true" />
              {`Meta ${meta.date ?? ""} · `}
              {feedWord}
            </>
          ) : loading ? (
            t("chrome.loadingMeta")
          ) : (
            t("chrome.noMeta")
          )}
        </p>
      </div>
      <div className="topbar__actions">
        {showsModeSwitch(page) ? <ModeSwitch mode={mode} onChange={setMode} /> : null}
        {fullscreen && inDesktopShell() ? (
          <>
            <button type="button" className="btn" title={t("chrome.exitFullscreen")} onClick={() => setFullscreenPref(false)}>
              Exit fullscreen
            </button>
            <button type="button" className="btn" title={t("chrome.closeToTray")} onClick={() => void mainWindowHideToTray()}>
              Close to tray
            </button>
          </>
        ) : null}
        <ThemeSwitch theme={theme} onChange={setTheme} />
        <button type="button" className="btn" title={t("chrome.helpTitle")} onClick={() => setHelpOpen(true)}>
          {t("chrome.help")}
        </button>
        <button type="button" className="btn" title={t("chrome.suggestTitle")} onClick={() => void openExternal(feedbackUrl(APP_VERSION))}>
          {t("chrome.suggest")}
        </button>
        <button type="button" className="btn" title={t("chrome.searchTitle")} aria-label={t("chrome.searchAria")} onClick={openPalette}>
          {t("chrome.search")}
        </button>
      </div>
    </header>
  );
}
