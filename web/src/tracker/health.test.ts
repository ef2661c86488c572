import { describe, expect, it } from "vitest";
import { setLocale, translateIn } from "../i18n";
import { aStatus } from "../testing/matches";
import { healthVerdict, onboardingNeeded, setupProgress, setupSteps } from "./health";
import type { TrackerStatus } from "./types";

const now = 1_000_000_000_000;

describe("health verdict", () => {
  it.each<[string, TrackerStatus | null, number, boolean, string | null, string | null]>([
    ["outside the shell, whatever the status", aStatus(), 3, false, "browser", "Desktop app only"],
    ["in the shell before the first status", null, 0, true, null, null],
    ["no log", aStatus({ logFound: false, logPath: "/x/Player.log" }), 0, true, "no_log", "Waiting for MTG Arena"],
    ["detailed logs off", aStatus({ detailedLogs: false }), 5, true, "detailed_off", "Detailed logs are off"],
    ["detailed logs not yet known", aStatus({ detailedLogs: null }), 0, true, "waiting_first", "Ready · Pilot"],
    ["two parse errors", aStatus({ parseErrors: 2, matchesRecorded: 1 }), 1, true, "tracking", "Tracking · Pilot"],
    ["three parse errors", aStatus({ parseErrors: 3 }), 1, true, "parse_stress", "Arena log looks different"],
    ["no player yet", aStatus({ localPlayer: null }), 0, true, "waiting_first", "Ready — waiting for your first match"],
    ["tracking without a player", aStatus({ localPlayer: null }), 2, true, "tracking", "Tracking Arena matches"],
  ])("%s", (_name, status, count, inShell, phase, headline) => {
    const v = healthVerdict(status, count, 0, false, inShell, now);
    expect(v?.phase ?? null).toBe(phase);
    expect(v?.headline ?? null).toBe(headline);
  });

  it.each([
    [aStatus({ logFound: false, logPath: "/x/Player.log" }), "No Player.log yet. Launch Arena once. Looking at: /x/Player.log"],
    [aStatus({ matchesRecorded: 1, lastEventAt: now - 120_000, parseErrors: 1 }), "1 match recorded on this PC. Last event 2m ago. (1 minor parse skip.)"],
    [aStatus({ matchesRecorded: 7, lastEventAt: null, parseErrors: 2 }), "7 matches recorded on this PC. (2 minor parse skips.)"],
    [
      aStatus({ parseErrors: 4, lastEventAt: now - 7_200_000 }),
      "4 events could not be parsed — an Arena client update may have changed the format. Tracking may be incomplete until Marrowlight updates. Last Arena chatter 2h ago. Your saved matches are still safe on this PC.",
    ],
  ])("details %#", (status, detail) => {
    expect(healthVerdict(status, 1, 0, false, true, now)?.detail).toBe(detail);
  });

  it.each([
    [aStatus({ matchesRecorded: 3, lastEventAt: now - 7_200_000 }), "common.hoursAgo", 2],
    [aStatus({ parseErrors: 5, lastEventAt: now - 3 * 86_400_000 }), "common.daysAgo", 3],
  ] as const)("tells how long ago the last event was in the language shown %#", (status, key, n) => {
    setLocale("de");
    try {
      const detail = healthVerdict(status, 1, 0, false, true, now)?.detail ?? "";
      expect(detail).toContain(translateIn("de", key, { n }));
      expect(detail).not.toMatch(/\bago\b/);
    } finally {
      setLocale("en");
    }
  });
});

describe("setup steps and onboarding", () => {
  it("counts the log as live while detailed logs are unknown", () => {
    const steps = setupSteps(aStatus({ detailedLogs: null }), 2, 0, true);
    expect(steps.map((s) => [s.id, s.done, s.hint])).toEqual([
      ["log", true, "Player.log is live"],
      ["match", true, "2 matches on this PC"],
      ["tag", true, "Matchups is learning your field"],
    ]);
    expect(setupProgress(steps)).toEqual({ done: 3, total: 3, percent: 100, live: true });
    const none = setupProgress(setupSteps(aStatus({ logFound: false }), 0, 0, false));
    expect(none).toEqual({ done: 0, total: 3, percent: 0, live: false });
    expect(setupProgress(setupSteps(aStatus(), 0, 1, false)).percent).toBe(67);
  });

  // Matchups has started only once it shows something; the advice for it never asks for Detailed Logs
  // the tracker has seen switched on.
  it.each<[string, boolean | null, number, boolean, boolean, string]>([
    ["no match Matchups counts, logs on", true, 0, false, false, "Detailed Logs are on — archetypes fill in as opponents reveal cards"],
    ["no match Matchups counts, logs not yet known", null, 0, false, false, "Play with Detailed Logs on — archetypes fill in automatically"],
    ["no match Matchups counts, logs off", false, 0, false, false, "Play with Detailed Logs on — archetypes fill in automatically"],
    ["a match Matchups counts", true, 0, true, true, "Matchups is learning your field"],
    ["a tagged opponent", true, 1, false, true, "Matchups is learning your field"],
  ])("the matchup step with %s", (_name, detailedLogs, tagged, counted, done, hint) => {
    const step = setupSteps(aStatus({ detailedLogs }), 3, tagged, counted).find((s) => s.id === "tag")!;
    expect([step.done, step.hint]).toEqual([done, hint]);
  });

  it.each([
    ["no status", null, 3, 0, false],
    ["no log", aStatus({ logFound: false }), 20, 4, true],
    ["detailed logs off", aStatus({ detailedLogs: false }), 20, 4, true],
    ["no match", aStatus(), 0, 4, true],
    ["few matches, no tag", aStatus(), 7, 0, true],
    ["eight matches, no tag", aStatus(), 8, 0, false],
    ["few matches, a tag", aStatus(), 3, 1, false],
  ])("onboarding with %s", (_name, status, count, tagged, needed) => {
    expect(onboardingNeeded(status, count, tagged)).toBe(needed);
  });
});
