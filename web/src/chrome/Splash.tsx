// The splash over the main window while the shell gets ready: at least 1.6 s, then a half-second fade,
// with a new tip every 900 ms. The shell is drawn underneath from the start.
import { useEffect, useState, type ReactNode } from "react";
import { t, useLocale } from "../i18n";
import { APP_VERSION } from "../site/sites";
import "./chrome.css";

export const SPLASH_TIPS = ["splash.tip1", "splash.tip2", "splash.tip3", "splash.tip4", "splash.tip5"] as const;
export const SPLASH_MIN_MS = 1600;
export const SPLASH_EXIT_MS = 520;
export const SPLASH_TIP_MS = 900;

type Phase = "showing" | "exiting" | "done";

export function Splash({ ready, children }: { ready: boolean; children?: ReactNode }) {
  useLocale();
  const [tip, setTip] = useState(0);
  const [minPassed, setMinPassed] = useState(false);
  const [phase, setPhase] = useState<Phase>("showing");

  useEffect(() => {
    const timer = setTimeout(() => setMinPassed(true), SPLASH_MIN_MS);
    return () => clearTimeout(timer);
  }, []);

  useEffect(() => {
    if (phase === "done") return;
    const timer = setInterval(() => setTip((i) => (i + 1) % SPLASH_TIPS.length), SPLASH_TIP_MS);
    return () => clearInterval(timer);
  }, [phase]);

  useEffect(() => {
    if (phase === "showing" && minPassed && ready) setPhase("exiting");
  }, [phase, minPassed, ready]);

  useEffect(() => {
    if (phase !== "exiting") return;
    const timer = setTimeout(() => setPhase("done"), SPLASH_EXIT_MS);
    return () => clearTimeout(timer);
  }, [phase]);

  return (
    <>
      {children}
      {phase === "done" ? null : (
        <div className={`splash${phase === "exiting" ? " splash-exit" : ""}`} data-phase={phase}>
          <div className="splash__decor" aria-hidden="true">
            <span className="splash__orb splash__orb--gold" />
            <span className="splash__orb splash__orb--azure" />
            <span className="splash__grid" />
            <span className="splash__noise" />
          </div>
          <div className="splash__body" role="status" aria-live="polite" aria-busy={!ready} aria-label="Loading Marrowlight">
            <div className="splash__ring">
              <img src="/app-icon.png" width={72} height={72} alt="" />
            </div>
            <p className="splash__eyebrow">
              <span className="splash__live" aria-hidden="true" />
              {t("splash.eyebrow")}
            </p>
            <p className="splash__title">{t("brand.name")}</p>
            <p className="splash__tagline">{t("brand.tagline")}</p>
            <p className="splash__tip">{t(SPLASH_TIPS[tip]!)}</p>
            <div className="splash__progress" aria-hidden="true">
              <span />
            </div>
            <p className="splash__version">v{APP_VERSION}</p>
          </div>
        </div>
      )}
    </>
  );
}
