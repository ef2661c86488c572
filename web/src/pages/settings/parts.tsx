// The pieces of the Settings page that are more than one preference control.
import { useEffect, useState } from "react";
import { ThemeSwitch } from "../../appearance/ThemeSwitch";
import { SKINS } from "../../appearance/skins";
import { autostartIsEnabledWithin, autostartSet } from "../../bridge/autostart";
import { inDesktopShell } from "../../bridge/native";
import { openExternal } from "../../bridge/openExternal";
import { isLocalePref, LOCALE_NAMES, LOCALES, systemLocale, t, useLocale } from "../../i18n";
import { readRetentionState, retentionSnapshot } from "../../prefs/retention";
import { APP_VERSION, DONATE_URL, feedbackUrl, MAKER_NAME, MAKER_URL, PRIVACY_URL } from "../../site/sites";
import { useAppStore } from "../../store";
import { trackerExportDiagnostic } from "../../bridge/tracker";
import { OnboardingCard } from "../health/OnboardingCard";
import { ModeSwitch } from "../../app/ModeSwitch";

export function SettingsHead() {
  useLocale();
  return (
    <header className="settings-head">
      <p className="eyebrow">{t("settings.eyebrow")}</p>
      <h2>{t("settings.title")}</h2>
    </header>
  );
}

export function PlayModeSwitch() {
  const mode = useAppStore((s) => s.prefs.defaultMode);
  const setDefaultMode = useAppStore((s) => s.setDefaultMode);
  return <ModeSwitch mode={mode} onChange={setDefaultMode} />;
}

export function ThemeRow() {
  const theme = useAppStore((s) => s.prefs.theme);
  const setTheme = useAppStore((s) => s.setTheme);
  return <ThemeSwitch theme={theme} onChange={setTheme} showLabels />;
}

export function SkinChoice() {
  const skin = useAppStore((s) => s.prefs.skin);
  const setSkin = useAppStore((s) => s.setSkin);
  return (
    <label className="settings-row">
      <span className="settings-row__text">
        <span className="settings-row__label">Planeswalker theme</span>
        <small>The colour theme of every window; Dark and Light apply to each one.</small>
      </span>
      <select
        value={skin}
        onChange={(event) => {
          const chosen = SKINS.find((s) => s.id === event.target.value);
          if (chosen) setSkin(chosen.id);
        }}
      >
        {SKINS.map((s) => (
          <option key={s.id} value={s.id}>{`${s.name} — ${s.label}`}</option>
        ))}
      </select>
    </label>
  );
}

export function LanguageChoice() {
  useLocale();
  const locale = useAppStore((s) => s.prefs.locale);
  const setLocalePref = useAppStore((s) => s.setLocalePref);
  return (
    <label className="settings-row">
      <span className="settings-row__text">
        <span className="settings-row__label">{t("settings.language")}</span>
        <small>{t("settings.languageDesc")}</small>
      </span>
      <select value={locale} onChange={(event) => setLocalePref(isLocalePref(event.target.value) ? event.target.value : "system")}>
        <option value="system">{t("settings.languageSystem", { name: LOCALE_NAMES[systemLocale()] })}</option>
        {LOCALES.map((l) => (
          <option key={l} value={l}>
            {LOCALE_NAMES[l]}
          </option>
        ))}
      </select>
    </label>
  );
}

// Launch at login: unknown (and the box disabled) until the shell answers, or for at most 2 s.
export function AutostartBox() {
  useLocale();
  const markAutostartAsked = useAppStore((s) => s.markAutostartAsked);
  const [on, setOn] = useState<boolean | null>(null);
  useEffect(() => {
    let alive = true;
    void autostartIsEnabledWithin().then((answer) => {
      if (alive) setOn((current) => (current === null ? answer : current));
    });
    return () => {
      alive = false;
    };
  }, []);
  return (
    <label className="settings-row settings-row--check">
      <input
        type="checkbox"
        checked={on === true}
        disabled={on === null}
        onChange={(event) => {
          const wanted = event.target.checked;
          setOn(wanted);
          markAutostartAsked();
          void autostartSet(wanted).then(setOn);
        }}
      />
      <span className="settings-row__label">{t("settings.startWhenLogin")}</span>
    </label>
  );
}

export function InterfaceButtons() {
  useLocale();
  const setHelpOpen = useAppStore((s) => s.setHelpOpen);
  return (
    <div className="settings-actions">
      <button type="button" className="btn" title="Page-by-page tour — the same one that opens on first launch" onClick={() => setHelpOpen(true)}>
        {t("settings.openHelp")}
      </button>
      <button type="button" className="btn" title="Suggest a feature or report a bug" onClick={() => void openExternal(feedbackUrl(APP_VERSION))}>
        {t("settings.suggest")}
      </button>
    </div>
  );
}

export function TrackerHealthPart() {
  const refreshTracker = useAppStore((s) => s.refreshTracker);
  const setPage = useAppStore((s) => s.setPage);
  const desktop = inDesktopShell();
  const [status, setStatus] = useState("");
  const exportDiagnostic = async () => {
    setStatus("");
    try {
      setStatus(`Saved ${await trackerExportDiagnostic()}`);
    } catch (error) {
      const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
      setStatus(message || "Export failed");
    }
  };
  return (
    <>
      <OnboardingCard />
      <div className="settings-actions">
        <button type="button" className="btn" onClick={() => void refreshTracker()}>
          Re-check log
        </button>
        <button type="button" className="btn" onClick={() => setPage("stats")}>
          Open My Stats →
        </button>
        {desktop ? (
          <button type="button" className="btn" title="Counters and flags only — no names, no matches, no file paths" onClick={() => void exportDiagnostic()}>
            Export diagnostic
          </button>
        ) : null}
      </div>
      {status ? (
        <p className="settings-status selectable" role="status">
          {status}
        </p>
      ) : null}
      <p className="settings-foot">
        Diagnostic file = tracker and overlay counters and flags only (no player names, no match data, no file paths). If the
        tracker or the in-game overlay breaks, attach it to a GitHub issue or bug report so it can be fixed fast.
      </p>
    </>
  );
}

export function ShortcutList() {
  return (
    <dl className="settings-shortcuts">
      <dt>
        <kbd>1–8</kbd>
      </dt>
      <dd>Jump nav: Decks · Stats · Climb · Matchups · Sets · Format Hub · Events · Settings</dd>
      <dt>
        <kbd>Ctrl+K</kbd>
      </dt>
      <dd>Command palette — search cards, decks, pages</dd>
      <dt>
        <kbd>F11</kbd>
      </dt>
      <dd>Toggle fullscreen (also in Display above)</dd>
    </dl>
  );
}

// "Opened on <n> distinct day(s) on this PC · day-2 return · day-7 habit. Counters stay local — never uploaded."
export function retentionLine(openDayCount: number, day2: boolean, day7: boolean): string | null {
  if (openDayCount < 1) return null;
  return (
    `Opened on ${openDayCount} distinct day${openDayCount === 1 ? "" : "s"} on this PC` +
    (day2 ? " · day-2 return" : "") +
    (day7 ? " · day-7 habit" : "") +
    ". Counters stay local — never uploaded."
  );
}

// Where the About card says the player's own numbers are: with sharing on they are backed up too,
// and while that is not known it says only what holds either way.
export function aboutWhere(sharing: boolean | null): string {
  if (sharing === true) return "kept on your PC and backed up to your account while sharing is on.";
  return sharing === false ? "all local on your PC." : "kept on your PC.";
}

export function AboutPart() {
  const [retention] = useState(() => retentionSnapshot(readRetentionState(), Date.now()));
  const line = retentionLine(retention.openDayCount, retention.day2, retention.day7);
  const sharing = useAppStore((s) => s.sharingOn);
  return (
    <>
      <p>
        Daily <strong>Standard</strong> and <strong>Pioneer</strong> meta, matchup notes, climb tracking, and private win rates —{" "}
        {aboutWhere(sharing)}
      </p>
      <p>Fan project · not affiliated with Wizards of the Coast</p>
      <p>
        Built by <a href={MAKER_URL}>{MAKER_NAME}</a>
      </p>
      <p>
        Free forever. If it helped your climb, you can <a href={DONATE_URL}>buy me a coffee</a>.
      </p>
      <p>
        Something missing, or something broken? <a href={feedbackUrl(APP_VERSION)}>Suggest a feature / report a bug</a>.
      </p>
      {line ? <p className="settings-foot">{line}</p> : null}
    </>
  );
}

// The services the pages ask for what they show, and what those requests carry. None of them is one
// of the two ways the player's own records leave this PC, but each still leaves it, so the card names
// them all: a promise that only two things send anything out would be untrue.
export const OUTSIDE_REQUESTS: readonly { id: string; text: string }[] = [
  {
    id: "site",
    text: "The Marrowlight site, or its mirror when the site is down: the daily meta and its history, the sets and ban lists, the card-name table, the service status and the update check. These ask for files and carry nothing of yours.",
  },
  {
    id: "cards",
    text: "Scryfall, the card-data service: card names, text and images, asked by card number or name — one card at a time for the cards of your decks, the cards your opponents revealed and those of the meta lists, and in batches for a decklist you paste. No match, result, rank or player name goes with them.",
  },
  {
    id: "community",
    text: "Marrowlight’s backend, when Matchups shows community win rates, also while you are signed out: the request asks for one format’s Bo1 or Bo3 figures and carries none of your matches.",
  },
  {
    id: "previews",
    text: "Set Radar’s unconfirmed previews, as images from the site that posted them, and a trailer you open, in YouTube’s privacy-enhanced player on the Marrowlight site’s trailer page.",
  },
];

// What the Data & privacy card says before the health report's switch: the two ways the player's own
// matches, decks and stats leave this PC (the first of them the Account card's sharing switch), then
// every other request the program makes.
export function PrivacyIntro() {
  return (
    <>
      <p>
        Your matches, decks and stats live on this PC. Exactly two things can send any of that out — the sharing toggle under <strong>Account</strong>{" "}
        above, and the status check below. Both are off until you turn them on, and signing in alone uploads nothing.
      </p>
      <p>To show the meta, your cards and the community’s numbers, the app also asks these services, and each request carries only what is named here:</p>
      <ul className="privacy-requests">
        {OUTSIDE_REQUESTS.map((r) => (
          <li key={r.id} data-request={r.id}>
            {r.text}
          </li>
        ))}
      </ul>
      <p className="muted small">Like any connection, each of these shows the service your IP address.</p>
    </>
  );
}

export function PrivacyLink() {
  return (
    <div className="settings-actions">
      <button type="button" className="btn btn--ghost" onClick={() => void openExternal(PRIVACY_URL)}>
        Read the full list of everything the app can send
      </button>
    </div>
  );
}
