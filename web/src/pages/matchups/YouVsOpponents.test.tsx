// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../../store";
import { aMatch, aStatus } from "../../testing/matches";
import { FIELD_META, SEEN } from "../../testing/opponentField";
import { paletteBundle } from "../../testing/paletteBundle";
import YouVsOpponents from "./YouVsOpponents";

// The card cache knows the field's cards and asks no service.
vi.mock("../../cards/arena", async (original) => {
  const field = await import("../../testing/opponentField");
  return { ...(await original<typeof import("../../cards/arena")>()), peekSeenCard: field.fieldResolver, resolveArenaMetaBatch: async () => {} };
});

const initial = useAppStore.getState();
beforeEach(() => {
  localStorage.clear();
  useAppStore.setState(initial, true);
});
afterEach(cleanup);

describe("you vs opponents", () => {
  // No opponent revealed a card: the panel asks for Detailed Logs only while the tracker has not read
  // that they are on.
  it.each([
    [true, "No opponent card fingerprints yet. Detailed Logs are on — the cards opponents cast or put into play are recorded as soon as they reveal some."],
    [false, "No opponent card fingerprints yet. Play with Detailed Logs on — cards they cast or put into play are recorded automatically."],
    [null, "No opponent card fingerprints yet. Play with Detailed Logs on — cards they cast or put into play are recorded automatically."],
  ])("without a revealed card, detailed logs %s", (detailedLogs, text) => {
    useAppStore.setState({
      meta: paletteBundle({ d1: { name: "Mono Red", format: "standard", mode: "bo1", main: [[4, "Shock"]] } }),
      trackerStatus: aStatus({ detailedLogs }),
      trackerMatches: [aMatch({ eventId: "Ladder" }), aMatch({ eventId: "Ladder" })],
    });
    render(<YouVsOpponents />);
    expect(document.querySelector(".you-vs-opponents p.muted")!.textContent).toBe(text);
  });

  // The rows are Matchups' rows: the same names, and a guess marked as a guess.
  it("names the opponents as Matchups counts them, marking the guesses", async () => {
    useAppStore.setState({
      meta: FIELD_META,
      trackerStatus: aStatus(),
      trackerMatches: [
        aMatch({ result: "win", opponentSeen: SEEN.azorius }),
        aMatch({ result: "loss", opponentSeen: SEEN.fewAzorius }),
        aMatch({ result: "win", opponentSeen: SEEN.izzet }),
        aMatch({ result: "loss", opponentSeen: SEEN.nothing }),
      ],
    });
    render(<YouVsOpponents />);
    await act(async () => {});
    const rows = [...document.querySelectorAll(".you-vs-opponents tbody tr")].map((tr) => [
      tr.querySelector("bdi")!.textContent,
      tr.children[1].textContent,
      tr.querySelector(".guess-mark")?.textContent ?? null,
    ]);
    expect(rows).toEqual([
      ["Azorius Control", "1–1", "1 of 2 guessed"],
      ["Izzet Aggro", "1–0", "guess"],
    ]);
  });
});
