// @vitest-environment happy-dom
// The overlay's history followed by change: read whole once per start, then brought up to date by the
// tracker's change answers when a match ends, when the live state clears and when the recorded count
// moves; read whole again only when the history was replaced.
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHistory } from "../testing/fakeHistory";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { aMatch, aStatus } from "../testing/matches";
import { useLiveFeed } from "./useLiveFeed";

let shell: FakeShell | undefined;
afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
});

async function following() {
  const s = (shell = installFakeShell("overlay"));
  const history = installFakeHistory(s, [aMatch({ matchId: "a", startedAt: 100 }), aMatch({ matchId: "b", startedAt: 200 })]);
  s.answers.set("tracker_live", null);
  const hook = renderHook(() => useLiveFeed());
  const ids = () => hook.result.current.history.map((m) => m.matchId);
  await vi.waitFor(() => expect(ids()).toEqual(["b", "a"]));
  const wholeReads = () => s.calls("tracker_matches").length;
  const fire = async (event: string, payload: unknown) => {
    act(() => s.fire(event, payload));
    await act(async () => {
      await new Promise((r) => setTimeout(r, 300));
    });
  };
  return { s, history, ids, wholeReads, fire, hook: () => hook.result.current };
}

describe("the overlay's history", () => {
  it("takes a match that ended from the change answer, never from the whole list", async () => {
    const { s, history, ids, wholeReads, fire, hook } = await following();
    expect(wholeReads()).toBe(1);
    history.record(aMatch({ matchId: "c", startedAt: 300 }));
    await fire("tracker:live", { matchId: "c", phase: "ended", startedAt: 300, eventId: "Ladder", bestOf: 1, result: "win" });
    expect(ids()).toEqual(["c", "b", "a"]);
    expect(wholeReads()).toBe(1);
    expect(s.calls("tracker_history_changes").at(-1)).toEqual({ since: "1.0" });
    // The live state cleared: asked again, nothing new, the very same list.
    const held = hook().history;
    const asks = s.calls("tracker_history_changes").length;
    await fire("tracker:live", null);
    expect(s.calls("tracker_history_changes").length).toBe(asks + 1);
    expect(hook().history).toBe(held);
    expect(wholeReads()).toBe(1);
  });

  it.each([
    ["a match deleted in the main window", (h: ReturnType<typeof installFakeHistory>) => h.remove("a"), 1, 1],
    ["the history cleared in the main window", (h: ReturnType<typeof installFakeHistory>) => h.rewrite([]), 0, 2],
  ])("follows %s when the recorded count moves", async (_name, change, count, reads) => {
    const { history, ids, wholeReads, fire } = await following();
    await fire("tracker:status", aStatus({ matchesRecorded: 2 }));
    change(history);
    await fire("tracker:status", aStatus({ matchesRecorded: count }));
    expect(ids()).toEqual(history.list().map((m) => m.matchId));
    expect(wholeReads()).toBe(reads);
  });
});
