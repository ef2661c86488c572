// The one-time offer on the Decks page to start the program at login: shown inside the desktop shell
// while launch at login is off and the user has not answered, once the tour is out of the way.
import { useEffect, useState } from "react";
import { autostartIsEnabledWithin, autostartSet } from "../bridge/autostart";
import { inDesktopShell } from "../bridge/native";
import { t, useLocale } from "../i18n";
import { useAppStore } from "../store";
import { helpSeen } from "./helpSeen";
import "./chrome.css";

// Without a seen tour the prompt waits this long after mount, so the tour (opened at 900 ms) comes first.
export const PROMPT_AFTER_TOUR_MS = 1200;

export function AutostartPrompt() {
  useLocale();
  const asked = useAppStore((s) => s.prefs.autostartAsked);
  const helpOpen = useAppStore((s) => s.helpOpen);
  const markAutostartAsked = useAppStore((s) => s.markAutostartAsked);
  const desktop = inDesktopShell();
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [settled, setSettled] = useState(() => helpSeen());
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(false);

  useEffect(() => {
    if (!desktop) return;
    let alive = true;
    void autostartIsEnabledWithin().then((on) => {
      if (alive) setEnabled(on);
    });
    return () => {
      alive = false;
    };
  }, [desktop]);

  useEffect(() => {
    if (settled) return;
    const timer = setTimeout(() => setSettled(true), PROMPT_AFTER_TOUR_MS);
    return () => clearTimeout(timer);
  }, [settled]);

  if (!desktop || asked || enabled !== false || helpOpen || !settled) return null;

  const accept = async () => {
    setBusy(true);
    setError(false);
    const on = await autostartSet(true);
    setEnabled(on);
    setBusy(false);
    if (on) markAutostartAsked();
    else setError(true);
  };

  return (
    <section className="autostart-prompt panel" role="region" aria-label={t("autostart.region")}>
      <span className="autostart-prompt__badge">{t("autostart.badge")}</span>
      <h3>{t("autostart.title")}</h3>
      <p>{t("autostart.body")}</p>
      {error ? (
        <p className="autostart-prompt__error" role="alert">
          {t("autostart.err")}
        </p>
      ) : null}
      <div className="autostart-prompt__actions">
        <button type="button" className="btn btn--primary" disabled={busy} onClick={() => void accept()}>
          {t("autostart.accept")}
        </button>
        <button type="button" className="btn" disabled={busy} onClick={markAutostartAsked}>
          {t("autostart.later")}
        </button>
      </div>
    </section>
  );
}
