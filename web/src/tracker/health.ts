// Tracking health: one verdict from the tracker's status and the matches held, the setup checklist,
// its progress, and whether the onboarding card is still needed.
import { t } from "../i18n";
import { relativeTime, type AgoWords } from "./time";
import type { TrackerStatus } from "./types";

export type HealthPhase = "browser" | "no_log" | "detailed_off" | "parse_stress" | "waiting_first" | "tracking";
export type HealthTone = "off" | "warn" | "bad" | "good";

export interface SetupStep {
  id: "log" | "match" | "tag";
  label: string;
  done: boolean;
  hint: string;
}

export interface HealthVerdict {
  phase: HealthPhase;
  tone: HealthTone;
  headline: string;
  detail: string;
  steps: SetupStep[];
}

const plural = <Text,>(n: number, one: Text, many: Text): Text => (n === 1 ? one : many);

// Relative times in the language the card is shown in.
const agoWords = (): AgoWords => ({
  justNow: t("common.justNow"),
  minutes: (n) => t("common.minutesAgo", { n }),
  hours: (n) => t("common.hoursAgo", { n }),
  days: (n) => t("common.daysAgo", { n }),
});

// "{n} match on this PC" / "{n} matches on this PC": the match step's hint and the live line's count.
export const matchesOnThisPc = (n: number): string => t(plural(n, "health.stepMatchDoneOne", "health.stepMatchDone"), { n });

// Whether the tracker has read Arena's own notice that Detailed Logs are on. Unknown (no notice read
// yet) is not "on": advice to switch them on still holds then.
export const detailedLogsKnownOn = (status: TrackerStatus | null): boolean => status?.detailedLogs === true;

// The three setup steps. Matchups has started once it shows something: a tagged opponent, or a match
// it counts under an archetype (`countsAMatch`, by the reading every page shares). Revealed cards that
// name nothing leave Matchups saying "0 identified", so they do not tick the step.
export function setupSteps(status: TrackerStatus | null, matchCount: number, taggedCount: number, countsAMatch: boolean): SetupStep[] {
  const logDone = Boolean(status?.logFound) && status?.detailedLogs !== false;
  const matchDone = matchCount > 0;
  const tagDone = taggedCount > 0 || countsAMatch;
  return [
    {
      id: "log",
      label: t("health.stepLog"),
      done: logDone,
      hint: logDone ? t("health.stepLogDone") : t("health.stepLogTodo"),
    },
    {
      id: "match",
      label: t("health.stepMatch"),
      done: matchDone,
      hint: matchDone ? matchesOnThisPc(matchCount) : t("health.stepMatchTodo"),
    },
    {
      id: "tag",
      label: t("health.stepTag"),
      done: tagDone,
      hint: tagDone
        ? t("health.stepTagDone")
        : detailedLogsKnownOn(status)
          ? t("health.stepTagTodoLogsOn")
          : t("health.stepTagTodo"),
    },
  ];
}

export interface SetupProgress {
  done: number;
  total: number;
  percent: number;
  live: boolean;
}

// Done steps of the checklist; the setup is live once the log and a match are there.
export function setupProgress(steps: readonly SetupStep[]): SetupProgress {
  const done = steps.filter((s) => s.done).length;
  const total = steps.length;
  const isDone = (id: SetupStep["id"]) => steps.some((s) => s.id === id && s.done);
  return { done, total, percent: total > 0 ? Math.round((done / total) * 100) : 0, live: isDone("log") && isDone("match") };
}

// The verdict. Outside the desktop shell it is "Desktop app only"; inside it there is no verdict until
// the tracker's first status arrives, since a missing status there means "not answered yet".
export function healthVerdict(
  status: TrackerStatus | null,
  matchCount: number,
  taggedCount: number,
  countsAMatch: boolean,
  inShell: boolean,
  now = Date.now(),
): HealthVerdict | null {
  const steps = setupSteps(status, matchCount, taggedCount, countsAMatch);
  const v = (phase: HealthPhase, tone: HealthTone, headline: string, detail: string): HealthVerdict => ({
    phase,
    tone,
    headline,
    detail,
    steps,
  });
  if (!inShell) {
    return v("browser", "off", t("health.browserHeadline"), t("health.browserDetail"));
  }
  if (!status) return null;
  if (!status.logFound) return v("no_log", "warn", t("health.noLogHeadline"), t("health.noLogDetail", { path: status.logPath }));
  if (status.detailedLogs === false) {
    return v("detailed_off", "bad", t("health.detailedOffHeadline"), t("health.detailedOffDetail"));
  }
  const lastEvent = typeof status.lastEventAt === "number" ? relativeTime(status.lastEventAt, now, agoWords()) : null;
  if (status.parseErrors >= 3) {
    return v(
      "parse_stress",
      "warn",
      t("health.parseStressHeadline"),
      t("health.parseStressDetail", { n: status.parseErrors }) +
        (lastEvent ? ` ${t("health.lastChatter", { time: lastEvent })}` : "") +
        ` ${t("health.savedSafe")}`,
    );
  }
  const player = status.localPlayer;
  if (matchCount === 0) {
    return v(
      "waiting_first",
      "good",
      player ? t("health.readyPlayer", { player }) : t("health.ready"),
      t("health.readyDetail"),
    );
  }
  const n = status.matchesRecorded;
  const skips = status.parseErrors;
  return v(
    "tracking",
    "good",
    player ? t("health.trackingPlayer", { player }) : t("health.tracking"),
    t(plural(n, "health.recordedOne", "health.recorded"), { n }) +
      (lastEvent ? ` ${t("health.lastEvent", { time: lastEvent })}` : "") +
      (skips > 0 ? ` ${t(plural(skips, "health.skipOne", "health.skip"), { n: skips })}` : ""),
  );
}

// Whether the onboarding card still has work to show.
export function onboardingNeeded(status: TrackerStatus | null, matchCount: number, taggedCount: number): boolean {
  if (!status) return false;
  return (
    !status.logFound ||
    status.detailedLogs === false ||
    matchCount === 0 ||
    (taggedCount === 0 && matchCount >= 1 && matchCount <= 7)
  );
}
