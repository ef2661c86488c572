// Tracking health: one verdict from the tracker's status and the matches held, the setup checklist,
// its progress, and whether the onboarding card is still needed.
import { relativeTime } from "./time";
import type { TrackedMatch, TrackerStatus } from "./types";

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

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

// Whether the tracker has read Arena's own notice that Detailed Logs are on. Unknown (no notice read
// yet) is not "on": advice to switch them on still holds then.
export const detailedLogsKnownOn = (status: TrackerStatus | null): boolean => status?.detailedLogs === true;

// The matches in which the opponent revealed at least one card: the only matches an archetype can be
// read from.
export function revealedMatchCount(matches: readonly TrackedMatch[]): number {
  let n = 0;
  for (const m of matches) if (Array.isArray(m.opponentSeen) && m.opponentSeen.length > 0) n += 1;
  return n;
}

// The three setup steps. Matchups has started once it has something to read: a tagged opponent, or an
// opponent who revealed cards. A recorded match alone gives it nothing, so it does not tick the step.
export function setupSteps(status: TrackerStatus | null, matchCount: number, taggedCount: number, revealedCount: number): SetupStep[] {
  const logDone = Boolean(status?.logFound) && status?.detailedLogs !== false;
  const matchDone = matchCount > 0;
  const tagDone = taggedCount > 0 || revealedCount > 0;
  return [
    {
      id: "log",
      label: "Arena log found",
      done: logDone,
      hint: logDone ? "Player.log is live" : "Launch Arena + enable Detailed Logs (Options → Account)",
    },
    {
      id: "match",
      label: "First match recorded",
      done: matchDone,
      hint: matchDone
        ? `${matchCount} ${plural(matchCount, "match", "matches")} on this PC`
        : "Keep Marrowlight open while you play a ranked game",
    },
    {
      id: "tag",
      label: "Matchups started",
      done: tagDone,
      hint: tagDone
        ? "Matchups is learning your field"
        : detailedLogsKnownOn(status)
          ? "Detailed Logs are on — archetypes fill in as opponents reveal cards"
          : "Play with Detailed Logs on — archetypes fill in automatically",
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
  revealedCount: number,
  inShell: boolean,
  now = Date.now(),
): HealthVerdict | null {
  const steps = setupSteps(status, matchCount, taggedCount, revealedCount);
  const v = (phase: HealthPhase, tone: HealthTone, headline: string, detail: string): HealthVerdict => ({
    phase,
    tone,
    headline,
    detail,
    steps,
  });
  if (!inShell) {
    return v("browser", "off", "Desktop app only", "Win-rate tracking needs the Marrowlight desktop app reading Arena’s Player.log on this PC.");
  }
  if (!status) return null;
  if (!status.logFound) return v("no_log", "warn", "Waiting for MTG Arena", `No Player.log yet. Launch Arena once. Looking at: ${status.logPath}`);
  if (status.detailedLogs === false) {
    return v(
      "detailed_off",
      "bad",
      "Detailed logs are off",
      "In Arena: Options → Account → enable Detailed Logs (Plugin Support), then restart Arena. Every third-party tracker needs this same switch.",
    );
  }
  const lastEvent = typeof status.lastEventAt === "number" ? relativeTime(status.lastEventAt, now) : null;
  if (status.parseErrors >= 3) {
    return v(
      "parse_stress",
      "warn",
      "Arena log looks different",
      `${status.parseErrors} events could not be parsed — an Arena client update may have changed the format. Tracking may be incomplete until Marrowlight updates.` +
        (lastEvent ? ` Last Arena chatter ${lastEvent}.` : "") +
        " Your saved matches are still safe on this PC.",
    );
  }
  const player = status.localPlayer;
  if (matchCount === 0) {
    return v(
      "waiting_first",
      "good",
      player ? `Ready · ${player}` : "Ready — waiting for your first match",
      "Log is found. Keep this app open (or in the tray) while you ladder — the first finished match fills My Stats, Climb, and Matchups.",
    );
  }
  const n = status.matchesRecorded;
  const skips = status.parseErrors;
  return v(
    "tracking",
    "good",
    player ? `Tracking · ${player}` : "Tracking Arena matches",
    `${n} ${plural(n, "match", "matches")} recorded on this PC.` +
      (lastEvent ? ` Last event ${lastEvent}.` : "") +
      (skips > 0 ? ` (${skips} minor parse ${plural(skips, "skip", "skips")}.)` : ""),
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
