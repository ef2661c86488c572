// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { generatedHistory } from "../../testing/matches";
import { MatchHistory, SLICED_SORT_FROM, WINDOWED_FROM } from "./MatchHistory";
import { sortMatches } from "./statsModel";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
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
