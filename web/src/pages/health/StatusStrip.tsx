import { useMemo } from "react";
import { inDesktopShell } from "../../bridge/native";
import { useLocale } from "../../i18n";
import { useAppStore } from "../../store";
import { healthVerdict } from "../../tracker/health";
import { taggedOpponentCount } from "../../tracker/localTables";
import { OnboardingCard } from "./OnboardingCard";

// My Stats' tracking line: one line while tracking, the whole onboarding card otherwise.
export function StatusStrip() {
  const { t } = useLocale();
  const status = useAppStore((s) => s.trackerStatus);
  const count = useAppStore((s) => s.trackerMatches.length);
  const tagged = useMemo(() => taggedOpponentCount(), [count]);
  // The strip reads the verdict's phase and headline; the card it shows outside the tracking phase
  // works out its own checklist.
  const verdict = healthVerdict(status, count, tagged, false, inDesktopShell());
  if (!verdict) return null;
  if (verdict.phase !== "tracking") {
    const tinted = verdict.phase === "detailed_off" || verdict.phase === "parse_stress";
    return (
      <section className={`panel status-strip${tinted ? " status-strip--warn" : ""}`} data-phase={verdict.phase}>
        <p className="eyebrow">{t("health.stripEyebrow")}</p>
        <OnboardingCard />
      </section>
    );
  }
  const recorded = status?.matchesRecorded ?? 0;
  const skips = status?.parseErrors ?? 0;
  return (
    <div className="status-strip status-strip--line" data-phase="tracking">
      <span className="dot live" aria-hidden="true" />
      <span className="status-strip__headline">
        {verdict.headline}
        {status?.detailedLogs === null ? ` — ${t("health.stripWaiting")}` : ""}
      </span>
      <span className="status-strip__count">{t(recorded === 1 ? "health.stripRecordedOne" : "health.stripRecorded", { n: recorded })}</span>
      {skips === 1 || skips === 2 ? (
        <span className="status-strip__skips">
          {t(skips === 1 ? "health.stripSkipOne" : "health.stripSkip", { n: skips })}
        </span>
      ) : null}
    </div>
  );
}
