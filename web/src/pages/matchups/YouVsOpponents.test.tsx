// @vitest-environment happy-dom
import { cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useAppStore } from "../../store";
import { aMatch, aStatus } from "../../testing/matches";
import { paletteBundle } from "../../testing/paletteBundle";
import YouVsOpponents from "./YouVsOpponents";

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
});
