// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setLocale, translateIn } from "../../i18n";
import { useAppStore } from "../../store";
import { installFakeShell, type FakeShell } from "../../testing/fakeShell";
import { textsLeftEnglish } from "../../testing/languageSwitch";
import { aMatch, aStatus } from "../../testing/matches";
import { MATCHUP_NOTES_KEY } from "../../tracker/localTables";
import type { TrackedMatch } from "../../tracker/types";
import { FIELD_META, SEEN } from "../../testing/opponentField";
import { OnboardingCard } from "./OnboardingCard";
import { StatusStrip } from "./StatusStrip";

// The card cache knows the field's cards and asks no service.
vi.mock("../../cards/arena", async (original) => {
  const field = await import("../../testing/opponentField");
  return { ...(await original<typeof import("../../cards/arena")>()), peekSeenCard: field.fieldResolver, resolveArenaMetaBatch: async () => {} };
});

let shell: FakeShell | undefined;
const initial = useAppStore.getState();
beforeEach(() => {
  localStorage.clear();
  useAppStore.setState(initial, true);
  shell = installFakeShell();
});
afterEach(() => {
  cleanup();
  shell?.remove();
});

const withMatches = (n: number, status = aStatus({ matchesRecorded: n }), fields: Partial<TrackedMatch> = {}) => {
  const list: TrackedMatch[] = Array.from({ length: n }, (_, i) => aMatch({ endedAt: 1000 - i, deckName: i === n - 1 ? "First Deck" : "Later", ...fields }));
  useAppStore.setState({ trackerStatus: status, trackerMatches: list });
};

describe("onboarding card", () => {
  it("is live with a match: names the first deck and offers Matchups until an opponent is tagged", () => {
    withMatches(2);
    render(<OnboardingCard />);
    expect(screen.getByText("You’re live")).toBeTruthy();
    // The line reads as one sentence, the deck's name alone in its own element (nothing clipped with it).
    const line = document.querySelector(".onboarding-live")!;
    expect(line.textContent).toBe("You’re live 2 matches on this PC · started with First Deck. Stats, Climb, and Matchups fill from your log only.");
    expect(line.querySelector("bdi")!.textContent).toBe("First Deck");
    expect(line.querySelector(".text-clip")).toBeNull();
    // No opponent revealed a card yet: Matchups has nothing to learn from, so its step stays open.
    expect(screen.getByRole("progressbar").getAttribute("aria-label")).toBe("Setup 2 of 3");
    expect(document.querySelector('[data-step="tag"]')!.textContent).toBe("○ Matchups started Detailed Logs are on — archetypes fill in as opponents reveal cards");
    fireEvent.click(screen.getByText("Open Matchups →"));
    expect(useAppStore.getState().page).toBe("matchups");
  });

  // The step follows Matchups: it ticks once Matchups counts a match (a guess included), never for
  // revealed cards that name nothing there.
  it.each<[string, number[], boolean]>([
    ["cards of a list", SEEN.azorius, true],
    ["cards named by their colours alone", SEEN.izzet, true],
    ["cards that name nothing", SEEN.nothing, false],
  ])("the Matchups step with an opponent who showed %s", (_name, seen, done) => {
    useAppStore.setState({ meta: FIELD_META });
    withMatches(2, aStatus({ matchesRecorded: 2 }), { opponentSeen: seen });
    render(<OnboardingCard />);
    expect(screen.getByRole("progressbar").getAttribute("aria-label")).toBe(done ? "Setup 3 of 3" : "Setup 2 of 3");
    expect(document.querySelector('[data-step="tag"]')!.textContent).toBe(
      done ? "✓ Matchups started Matchups is learning your field" : "○ Matchups started Detailed Logs are on — archetypes fill in as opponents reveal cards",
    );
  });

  // The tip asks for Detailed Logs only while the tracker has not read that they are on.
  it.each([
    [true, "Tray is fine — the tracker keeps running when you hide the window. Finish one ranked game; Detailed Logs are already on."],
    [null, "Tray is fine — the tracker keeps running when you hide the window. Finish one ranked game with Detailed Logs on."],
  ])("before the first match with detailed logs %s, the tip", (detailedLogs, tip) => {
    withMatches(0, aStatus({ detailedLogs }));
    render(<OnboardingCard />);
    expect(document.querySelector(".onboarding-tip")!.textContent).toBe(tip);
  });

  it("offers the climb once an opponent is tagged", () => {
    localStorage.setItem(MATCHUP_NOTES_KEY, JSON.stringify({ rival: { tag: "Burn" } }));
    withMatches(2);
    render(<OnboardingCard />);
    fireEvent.click(screen.getByText("See your climb →"));
    expect(useAppStore.getState().page).toBe("climb");
  });

  it("starts at the first two minutes with the tray tip before any match", () => {
    withMatches(0, aStatus({ logFound: false }));
    render(<OnboardingCard />);
    expect(screen.getByText("First 2 minutes")).toBeTruthy();
    expect(screen.getByText(/Tray is fine/)).toBeTruthy();
    expect(screen.getByText("0/3")).toBeTruthy();
  });

  it("disappears when compact and nothing is left to set up", () => {
    withMatches(8);
    const { container } = render(<OnboardingCard compact />);
    expect(container.innerHTML).toBe("");
  });
});

describe("status strip", () => {
  it.each([
    [aStatus({ matchesRecorded: 1, parseErrors: 2, detailedLogs: null }), 1, "Tracking · Pilot — waiting for the first Arena event…", "2 minor parse skips — usually noise; watch this if it climbs after an Arena patch."],
    [aStatus({ detailedLogs: false }), 1, "Detailed logs are off", null],
  ])("%#", (status, count, headline, skips) => {
    withMatches(count, status);
    render(<StatusStrip />);
    expect(screen.getByText(headline)).toBeTruthy();
    if (skips) expect(screen.getByText(skips)).toBeTruthy();
    else expect(document.querySelector(".status-strip--warn")).not.toBeNull();
  });
});

describe("in another language", () => {
  const hour = 3_600_000;
  it.each<[string, boolean, ReturnType<typeof aStatus>, number]>([
    ["outside the desktop app", false, aStatus(), 0],
    ["waiting for Arena", true, aStatus({ logFound: false }), 0],
    ["with detailed logs off", true, aStatus({ detailedLogs: false }), 0],
    ["with a log that changed", true, aStatus({ parseErrors: 4, lastEventAt: Date.now() - 2 * hour }), 1],
    ["before the first match", true, aStatus({ localPlayer: null }), 0],
    ["live with the first deck", true, aStatus({ matchesRecorded: 2, parseErrors: 1, lastEventAt: Date.now() - 2 * hour }), 2],
    ["live with one match and events still to come", true, aStatus({ matchesRecorded: 1, parseErrors: 2, detailedLogs: null }), 1],
  ])("leaves nothing of the card and the stats line in English %s", (_name, inShell, status, count) => {
    if (!inShell) shell?.remove();
    withMatches(count, status);
    const { container } = render(
      <>
        <OnboardingCard />
        <StatusStrip />
      </>,
    );
    for (const locale of ["de", "ko"] as const) expect(textsLeftEnglish(container, locale, { names: ["First Deck"] }), locale).toEqual([]);
  });

  it("puts the first deck's name where the sentence has it", () => {
    withMatches(2);
    render(<OnboardingCard />);
    act(() => void setLocale("ja"));
    try {
      const line = document.querySelector(".onboarding-live")!;
      expect(line.querySelector("bdi")!.textContent).toBe("First Deck");
      expect(line.textContent).toBe(`${translateIn("ja", "daily.youreLive")} ${translateIn("ja", "health.liveDeck", { matches: translateIn("ja", "health.stepMatchDone", { n: 2 }), deck: "First Deck" })}`);
    } finally {
      act(() => void setLocale("en"));
    }
  });
});
