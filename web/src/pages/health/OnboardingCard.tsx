import { useMemo } from "react";
import { inDesktopShell } from "../../bridge/native";
import { t, useLocale } from "../../i18n";
import { useAppStore } from "../../store";
import { detailedLogsKnownOn, healthVerdict, matchesOnThisPc, onboardingNeeded, setupProgress } from "../../tracker/health";
import { taggedOpponentCount } from "../../tracker/localTables";
import { useMatchupsCountAMatch } from "../opponentContext";
import "./health.css";

export interface OnboardingCardProps {
  compact?: boolean;
  withHealthLine?: boolean;
}

// The live setup's line: the match count and, when known, the deck the first match was played with.
// The deck's name is shown whole and may wrap: a clipped name ran into the sentence after it.
function LiveLine({ count, deckName }: { count: number; deckName: string | undefined }) {
  const matches = matchesOnThisPc(count);
  if (!deckName) return <>{t("health.live", { matches })}</>;
  // The name goes into its own element where the sentence has its place, whatever the language's order.
  const [before, after = ""] = t("health.liveDeck", { matches }).split("{deck}");
  return (
    <>
      {before}
      <bdi className="onboarding-live__deck">{deckName}</bdi>
      {after}
    </>
  );
}

// The tracking health card: the verdict's headline and detail, the setup progress and its three steps,
// and the way on to Matchups or Climb.
export function OnboardingCard({ compact = false, withHealthLine = true }: OnboardingCardProps) {
  useLocale();
  const status = useAppStore((s) => s.trackerStatus);
  const matches = useAppStore((s) => s.trackerMatches);
  const setPage = useAppStore((s) => s.setPage);
  const count = matches.length;
  // Matchup notes change only with the matches they describe.
  const tagged = useMemo(() => taggedOpponentCount(), [count]);
  const counted = useMatchupsCountAMatch(matches);
  const verdict = healthVerdict(status, count, tagged, counted, inDesktopShell());
  if (!verdict) return null;
  if (compact && !onboardingNeeded(status, count, tagged)) return null;
  const progress = setupProgress(verdict.steps);
  const oldest = matches.length > 0 ? matches.reduce((a, b) => (b.endedAt < a.endedAt ? b : a)) : null;
  return (
    <section className={`onboarding-card${compact ? " onboarding-card--compact" : ""}`} data-phase={verdict.phase}>
      {withHealthLine ? (
        <div className="health-line">
          <span className={`dot ${verdict.tone === "good" ? "live" : "offline"}`} aria-hidden="true" />
          <strong className="health-headline">{verdict.headline}</strong>
          <p className="health-detail selectable">{verdict.detail}</p>
        </div>
      ) : null}
      {progress.live ? (
        <p className="onboarding-live">
          <strong>{t("daily.youreLive")}</strong> <LiveLine count={count} deckName={oldest?.deckName} />
        </p>
      ) : (
        <p className="eyebrow">{t("daily.firstMinutes")}</p>
      )}
      <div
        className="setup-progress"
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={progress.total}
        aria-valuenow={progress.done}
        aria-label={t("health.progress", { done: progress.done, total: progress.total })}
      >
        <div className="setup-progress__fill" style={{ width: `${progress.percent}%` }} />
        <span className="setup-progress__label">{`${progress.done}/${progress.total}`}</span>
      </div>
      <ul className="setup-steps">
        {verdict.steps.map((step) => (
          <li key={step.id} className={step.done ? "done" : "todo"} data-step={step.id}>
            <span aria-hidden="true">{step.done ? "✓" : "○"}</span> <span className="step-label">{step.label}</span>{" "}
            <span className="step-hint">{step.hint}</span>
          </li>
        ))}
      </ul>
      {compact || verdict.phase === "browser" ? null : count === 0 ? (
        <p className="onboarding-tip">{t(detailedLogsKnownOn(status) ? "health.trayTipLogsOn" : "health.trayTip")}</p>
      ) : tagged === 0 ? (
        <button type="button" className="btn btn--small" onClick={() => setPage("matchups")}>
          {t("daily.openMatchups")}
        </button>
      ) : (
        <button type="button" className="btn btn--small" onClick={() => setPage("climb")}>
          {t("daily.seeClimb")}
        </button>
      )}
    </section>
  );
}
