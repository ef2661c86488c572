// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { OpponentName } from "../../archetypes/opponentNames";
import { useAppStore } from "../../store";
import { aMatch, aStatus, generatedHistory } from "../../testing/matches";
import { cardFacts, setCardFacts, type CardFacts } from "../../tracker/cardFacts";
import { MatchHistory, OpponentRead, SLICED_SORT_FROM, WINDOWED_FROM } from "./MatchHistory";
import { sortMatches } from "./statsModel";

const initial = useAppStore.getState();
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  setCardFacts(null);
  useAppStore.setState(initial, true);
});

// What no text of an opened row may say: advice to turn on Detailed Logs while the log says they are
// on, and that the cards never leave this PC (their numbers are looked up at the card service).
const UNTRUE = [/Arena needs Detailed Logs/, /never leave this PC/, /Stays on this PC/];

describe("an opened row", () => {
  const match = aMatch({ opponentName: "Rival#1" });
  it.each<[string, boolean | null, boolean, string]>([
    ["Detailed Logs on", true, false, "No opponent cards recorded for this match. Detailed Logs are on, so the cards an opponent plays or shows are recorded as they appear — this opponent showed none, or the match was played while they were off."],
    ["Detailed Logs off", false, false, "No opponent cards recorded for this match. Arena writes the cards an opponent plays or shows to its log only with Detailed Logs on (Options → Account → Detailed Logs)."],
    ["Detailed Logs not yet known", null, false, "No opponent cards recorded for this match. Arena writes the cards an opponent plays or shows to its log only with Detailed Logs on (Options → Account → Detailed Logs)."],
    ["a match restored from the account", true, true, "No opponent cards for this match: it was restored from your account, which keeps no opponent's name or cards."],
  ])("without cards, with %s, says why and no more", (_name, detailedLogs, restored, text) => {
    useAppStore.setState({ trackerStatus: aStatus({ detailedLogs }), restoredMatches: restored ? [match] : [], trackerLocal: restored ? [] : [match] });
    render(<OpponentRead match={match} />);
    const said = document.querySelector(".opponent-read")!.textContent!;
    expect(said).toBe(text);
    for (const untrue of UNTRUE) expect(said).not.toMatch(untrue);
  });

  it("with cards, says where their names come from, as the privacy card does", () => {
    useAppStore.setState({ trackerStatus: aStatus({ detailedLogs: true }) });
    render(<OpponentRead match={aMatch({ opponentName: "Rival#1", opponentSeen: [5, 5, 9] })} />);
    const said = document.querySelector(".opponent-read")!.textContent!;
    expect(said).toContain("Cards Rival#1 showed this match, with how many of each — not their full 75. Names and art come from Scryfall, asked by card number with nothing of the match.");
    for (const untrue of UNTRUE) expect(said).not.toMatch(untrue);
  });
});

describe("the opponent of a row", () => {
  const named = (name: OpponentName | null) => setCardFacts({ ...cardFacts(), opponentName: () => name } as CardFacts);
  const cell = () => document.querySelector(".match-row td:nth-child(2)")!;

  it.each<[string, OpponentName | null, string, boolean, boolean]>([
    ["a sure read", { archetype: "Azorius Control", slug: "standard-azorius-control", deckId: "d", basis: "list", guess: false }, "vs Rival#1 · Azorius Control", true, false],
    ["a read of few cards", { archetype: "Azorius Control", slug: "standard-azorius-control", deckId: "d", basis: "list", guess: true }, "vs Rival#1 · Azorius Control guess", true, true],
    ["a colour read", { archetype: "Izzet Aggro", slug: "standard-izzet-aggro", deckId: "", basis: "colours", guess: true }, "vs Rival#1 · Izzet Aggro guess", true, true],
    ["a read in a format Matchups does not count", { archetype: "Izzet Aggro", slug: null, deckId: "", basis: "colours", guess: true }, "vs Rival#1 · Izzet Aggro guess", false, true],
    ["no read", null, "vs Rival#1", false, false],
  ])("with %s", (_name, name, text, link, guess) => {
    named(name);
    const opened: string[] = [];
    render(<MatchHistory matches={[aMatch({ opponentName: "Rival#1" })]} now={Date.now()} onOpenDeck={() => {}} onOpenArchetype={(tag) => opened.push(tag)} />);
    expect(cell().textContent).toBe(text);
    expect(cell().querySelector(".guess-mark") !== null).toBe(guess);
    const button = cell().querySelector("button.link");
    expect(button !== null).toBe(link);
    // The link opens the row Matchups counts the match under, by its slug.
    if (button) {
      fireEvent.click(button);
      expect(opened).toEqual([name!.slug]);
    }
  });
});

const drawn = () => [...document.querySelectorAll(".match-row")].map((r) => r.getAttribute("data-match"));
const spacers = () => [...document.querySelectorAll<HTMLElement>(".match-history__spacer td")].map((td) => td.style.height);

describe("a long match history", () => {
  it("draws only the rows around the view once opened far, with spacers for the others, and follows a scroll", async () => {
    const list = generatedHistory(2000);
    // The rows sit 100 rows above the top of the view; rows are 32 px high (no layout here).
    let top = -100 * 32;
    vi.spyOn(HTMLTableSectionElement.prototype, "getBoundingClientRect").mockImplementation(() => ({ top }) as DOMRect);
    render(<MatchHistory matches={list} now={Date.now()} onOpenDeck={() => {}} onOpenArchetype={() => {}} />);
    for (let shown = 30; shown <= WINDOWED_FROM; shown += 50) fireEvent.click(screen.getByText(/^Show more/));
    await act(async () => {});
    const rows = drawn();
    const view = Math.ceil(window.innerHeight / 32);
    expect(rows[0]).toBe("gen-60");
    expect(rows).toHaveLength(Math.min(180, 100 + view + 40) - 60);
    expect(spacers()).toEqual([`${60 * 32}px`, `${(180 - 60 - rows.length) * 32}px`]);
    expect(screen.getByText("Show more (1820 older)")).toBeTruthy();

    top = 0;
    await act(async () => {
      window.dispatchEvent(new Event("scroll"));
      await new Promise((r) => requestAnimationFrame(() => r(null)));
    });
    expect(drawn()[0]).toBe("gen-0");
    expect(spacers()).toHaveLength(1);
  });

  it("draws every row of a list opened less far", () => {
    render(<MatchHistory matches={generatedHistory(500)} now={Date.now()} onOpenDeck={() => {}} onOpenArchetype={() => {}} />);
    fireEvent.click(screen.getByText(/^Show more/));
    expect(drawn()).toHaveLength(80);
    expect(spacers()).toEqual([]);
  });

  it("sorts a list this long by opponent a slice at a time, keeping the rows it drew until the order is made", async () => {
    const list = generatedHistory(SLICED_SORT_FROM + 1500).map((m, i) => ({ ...m, opponentName: `Opp ${(i * 7919) % 6007}` }));
    render(<MatchHistory matches={list} now={Date.now()} onOpenDeck={() => {}} onOpenArchetype={() => {}} />);
    const before = drawn();
    fireEvent.click(screen.getByText("Opponent"));
    expect(drawn()).toEqual(before);
    expect(document.querySelector("table")?.getAttribute("aria-busy")).toBe("true");
    const expected = sortMatches(list, "opponent", "asc").slice(0, 30).map((m) => m.matchId);
    await waitFor(() => expect(drawn()).toEqual(expected));
    expect(document.querySelector("table")?.hasAttribute("aria-busy")).toBe(false);
    // Reversed: the same order backwards, ties still newest first.
    fireEvent.click(screen.getByText("Opponent"));
    await waitFor(() => expect(drawn()).toEqual(sortMatches(list, "opponent", "desc").slice(0, 30).map((m) => m.matchId)));
  });
});
