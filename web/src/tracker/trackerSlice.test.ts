// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createAppStore, type AppStore } from "../store";
import { installFakeHistory, type FakeHistory } from "../testing/fakeHistory";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { aMatch, aStatus } from "../testing/matches";
import { setCloudHistory, type CloudHistory } from "./cloudHistory";
import { FIRST_MATCH_KEY } from "./firstMatch";
import { setCuePlayer } from "./soundCue";
import {
  subscribeTracker,
  trackerClear,
  trackerDeletedIds,
  trackerDeleteMatches,
  trackerExportCsv,
  trackerExportDiagnostic,
  trackerMatches,
  trackerStatus,
  writeDeckLibrary,
} from "../bridge/tracker";
import { filterRestored, mergeRestored, sameMatches } from "./trackerSlice";
import { pairHash } from "./slug";

let shell: FakeShell | undefined;
const settle = async () => {
  for (let i = 0; i < 5; i += 1) await new Promise((r) => setTimeout(r, 0));
};

beforeEach(() => localStorage.clear());
afterEach(() => {
  shell?.remove();
  shell = undefined;
  setCloudHistory(null);
  setCuePlayer(null);
});

function cloudDouble(fields: Partial<CloudHistory> = {}) {
  const deleted: string[][] = [];
  const cloud: CloudHistory = {
    currentUserId: async () => "user-1",
    restoreMatchesNow: async () => [],
    deleteBackupMatches: async (ids) => void deleted.push([...ids]),
    cloudDecksNow: async () => new Map(),
    ...fields,
  };
  setCloudHistory(cloud);
  return deleted;
}

describe("tracker commands outside the desktop shell", () => {
  it("answer their empty values and invoke nothing", async () => {
    expect(await trackerStatus()).toBeNull();
    expect(await trackerMatches()).toBeNull();
    expect(await trackerDeletedIds()).toEqual([]);
    await expect(trackerClear()).resolves.toBeUndefined();
    await expect(trackerDeleteMatches(["a"])).resolves.toBeUndefined();
    expect(subscribeTracker(() => {}, () => {})).toEqual([]);
  });

  it.each([
    [trackerExportCsv, "CSV export needs the desktop app."],
    [trackerExportDiagnostic, "Diagnostic export needs the desktop app."],
    [() => writeDeckLibrary([]), "Exporting decklists needs the desktop app."],
  ])("exports fail with a plain message (%#)", async (run, message) => {
    await expect(run()).rejects.toThrow(message);
  });
});

describe("tracker commands in the shell", () => {
  it("swallow reader failures and pass editor and export failures on", async () => {
    shell = installFakeShell();
    for (const cmd of ["tracker_status", "tracker_matches", "tracker_deleted_ids", "tracker_clear", "tracker_delete_matches", "tracker_export_csv"]) {
      shell.answers.set(cmd, new Error(`${cmd} broke`));
    }
    expect(await trackerStatus()).toBeNull();
    expect(await trackerMatches()).toBeNull();
    expect(await trackerDeletedIds()).toEqual([]);
    await expect(trackerClear()).rejects.toBe("tracker_clear broke");
    await expect(trackerDeleteMatches(["x"])).rejects.toBe("tracker_delete_matches broke");
    await expect(trackerExportCsv()).rejects.toThrow("tracker_export_csv broke");
    expect(shell.calls("tracker_delete_matches")).toEqual([{ matchIds: ["x"] }]);
  });

  it("drop list elements and statuses of another shape", async () => {
    shell = installFakeShell();
    const good = aMatch();
    shell.answers.set("tracker_matches", [good, { matchId: 3 }, null, { ...good, matchId: "b", bestOf: "3" }]);
    shell.answers.set("tracker_status", { logPath: "x" });
    expect(await trackerMatches()).toEqual([good]);
    expect(await trackerStatus()).toBeNull();
  });
});

describe("equal refresh answers", () => {
  const base = aMatch({ matchId: "e", deckMain: [1, 2, 2], games: [{ winningTeamId: 1, onPlay: true }] });
  it.each([
    ["a deep copy", JSON.parse(JSON.stringify(base)), true],
    ["another game winner", { ...base, games: [{ winningTeamId: 2, onPlay: true }] }, false],
    ["one card more", { ...base, deckMain: [1, 2, 2, 3] }, false],
    ["an extra key", { ...base, deckName: "x" }, false],
    ["a game's keys in another order", { ...base, games: [{ onPlay: true, winningTeamId: 1 }] }, false],
  ])("%s", (_name, other, same) => {
    expect(sameMatches([base], [other])).toBe(same);
  });
});

describe("merging restored matches", () => {
  it("appends unknown restored matches and sorts newest first; copies otherwise", () => {
    const a = aMatch({ startedAt: 30 });
    const b = aMatch({ startedAt: 10 });
    const r = aMatch({ startedAt: 20 });
    const local = [a, b];
    expect(mergeRestored(local, [r]).map((m) => m.startedAt)).toEqual([30, 20, 10]);
    const same = mergeRestored(local, [{ ...a }]);
    expect(same).toEqual(local);
    expect(same).not.toBe(local);
  });

  it("never brings back a deleted match, by id or by backup id", async () => {
    const local = aMatch({ matchId: "here" });
    const restoredOfLocal = aMatch({ matchId: await pairHash("u", "here") });
    const restoredOfDeleted = aMatch({ matchId: await pairHash("u", "gone") });
    const deletedBackupId = aMatch({ matchId: "backup-x" });
    const kept = aMatch({ matchId: await pairHash("u", "elsewhere") });
    const out = await filterRestored("u", [restoredOfLocal, restoredOfDeleted, deletedBackupId, kept], [local], ["gone", "backup-x"]);
    expect(out).toEqual([kept]);
  });
});

describe("tracker slice", () => {
  let store: AppStore;
  const status = aStatus({ matchesRecorded: 1, lastEventAt: 100 });
  const first = aMatch({ matchId: "first", myRank: "Gold 2", startedAt: 100, endedAt: Date.UTC(2026, 5, 1) });

  async function started(list = [first], st = status, own?: FakeShell) {
    shell = own ?? installFakeShell();
    shell.answers.set("tracker_status", st);
    if (!own) shell.answers.set("tracker_matches", list);
    shell.answers.set("tracker_deleted_ids", []);
    for (const cmd of ["notify_set_match_end", "toast_set_enabled", "overlay_set_post_match", "presence_set_enabled", "toast_show", "tracker_clear", "tracker_delete_matches"]) {
      if (!shell.answers.has(cmd)) shell.answers.set(cmd, null);
    }
    store = createAppStore();
    await store.getState().initTracker();
    await vi.waitFor(() => expect(store.getState().restoreChecked).toBe(true));
    await settle();
    return shell;
  }

  it("starts once: switches pushed, lists read, events subscribed", async () => {
    const s = await started();
    await store.getState().initTracker();
    expect(s.calls("tracker_matches")).toHaveLength(1);
    expect(s.calls("notify_set_match_end")).toHaveLength(1);
    expect(s.listenerCount("tracker:match")).toBe(1);
    expect(s.listenerCount("tracker:status")).toBe(1);
    expect(store.getState().trackerMatches).toEqual([first]);
    expect(store.getState().restoreChecked).toBe(true);
  });

  it("ends its subscription when stopped, and starts again on the next init", async () => {
    const s = await started();
    store.getState().stopTracker();
    expect(s.listenerCount()).toBe(0);
    expect(store.getState().trackerReady).toBe(false);
    await store.getState().initTracker();
    expect(s.listenerCount("tracker:match")).toBe(1);
  });

  it("does nothing outside the shell and leaves the status unknown", async () => {
    store = createAppStore();
    await store.getState().initTracker();
    await settle();
    expect(store.getState().trackerStatus).toBeNull();
    expect(store.getState().trackerMatches).toEqual([]);
  });

  it("stores nothing for an equal refresh answer", async () => {
    const s = await started();
    const listener = vi.fn();
    store.subscribe(listener);
    s.answers.set("tracker_matches", [JSON.parse(JSON.stringify(first))]);
    s.answers.set("tracker_status", { ...status });
    await store.getState().refreshTracker();
    expect(listener).not.toHaveBeenCalled();
    s.answers.set("tracker_status", { ...status, parseErrors: 1 });
    await store.getState().refreshTracker();
    expect(listener).toHaveBeenCalledTimes(1);
  });

  // The history followed by change: the whole list once, then each refresh asks what changed since
  // the revision the list is at, and reads the whole list again only when told to reload.
  describe("by change", () => {
    const second = aMatch({ matchId: "second", startedAt: 200 });
    async function following() {
      const s = installFakeShell();
      const history = installFakeHistory(s, [first, second]);
      await started(undefined, aStatus({ matchesRecorded: 2, lastEventAt: 100 }), s);
      return { s, history, wholeReads: () => s.calls("tracker_matches").length };
    }

    it.each([
      ["nothing changed", () => {}, 0],
      ["a new match", (h: FakeHistory) => h.record(aMatch({ matchId: "new", startedAt: 300 })), 0],
      ["two, one started before those held", (h: FakeHistory) =>
        h.record(aMatch({ matchId: "late", startedAt: 150 }), aMatch({ matchId: "new", startedAt: 300 })), 0],
      ["one started with a held one goes after it", (h: FakeHistory) => h.record(aMatch({ matchId: "tie", startedAt: 200 })), 0],
      ["opponent cards merged into a held match", (h: FakeHistory) => h.update({ ...second, opponentSeen: [7, 7] }), 0],
      ["a match deleted in another window", (h: FakeHistory) => h.remove("first"), 0],
      ["recorded, then deleted before the page asked", (h: FakeHistory) => {
        h.record(aMatch({ matchId: "gone", startedAt: 400 }));
        h.remove("gone", "second");
      }, 0],
      ["the history cleared in another window", (h: FakeHistory) => h.rewrite([]), 1],
      ["the history loaded again", (h: FakeHistory) => h.rewrite([aMatch({ matchId: "other", startedAt: 5 })]), 1],
    ])("%s", async (_name, change, reads) => {
      const { history, wholeReads } = await following();
      expect(wholeReads()).toBe(1);
      change(history);
      await store.getState().refreshTracker();
      expect(wholeReads() - 1).toBe(reads);
      expect(store.getState().trackerLocal).toEqual(history.list());
      expect(store.getState().trackerMatches).toEqual(history.list());
      // Asked again with the answer's revision: nothing more to apply.
      const listener = vi.fn();
      store.subscribe(listener);
      await store.getState().refreshTracker();
      expect(listener).not.toHaveBeenCalled();
      expect(wholeReads() - 1).toBe(reads);
    });

    it("takes a new match from the event and the change answer, never from the whole list", async () => {
      const { s, history, wholeReads } = await following();
      const listener = vi.fn();
      store.subscribe(listener);
      const next = aMatch({ matchId: "next", startedAt: 500 });
      history.record(next);
      s.fire("tracker:match", next);
      s.fire("tracker:status", aStatus({ matchesRecorded: 3, lastEventAt: 600 }));
      await settle();
      expect(store.getState().trackerLocal.map((m) => m.matchId)).toEqual(["next", "second", "first"]);
      expect(wholeReads()).toBe(1);
      expect(s.calls("tracker_history_changes").length).toBeGreaterThan(0);
      // The event's match is stored once; the change answer that repeats it draws nothing again.
      expect(listener.mock.calls.filter(([st, prev]) => st.trackerLocal !== prev.trackerLocal)).toHaveLength(1);
    });

    it("reads the whole list again when a change answer fails, and after a list that could not be read", async () => {
      const { s, history, wholeReads } = await following();
      s.answers.set("tracker_history_changes", new Error("busy"));
      history.record(aMatch({ matchId: "new", startedAt: 300 }));
      await store.getState().refreshTracker();
      expect(wholeReads()).toBe(2);
      expect(store.getState().trackerLocal).toEqual(history.list());

      s.answers.set("tracker_matches", new Error("busy"));
      await store.getState().refreshTracker();
      expect(store.getState().trackerMatches).toEqual([]);
      s.answers.set("tracker_matches", () => history.list());
      await store.getState().refreshTracker();
      expect(wholeReads()).toBe(4);
      expect(store.getState().trackerLocal).toEqual(history.list());
    });

    it("keeps a status event over a status answer asked for before it", async () => {
      const { s } = await following();
      let answerOld: () => void = () => {};
      const old = aStatus({ matchesRecorded: 2, detailedLogs: false, lastEventAt: 100 });
      s.answers.set("tracker_status", () => new Promise((resolve) => (answerOld = () => resolve(old))));
      const refresh = store.getState().refreshTracker();
      await settle();
      const newer = aStatus({ matchesRecorded: 2, detailedLogs: true, lastEventAt: 700 });
      s.fire("tracker:status", newer);
      answerOld();
      await refresh;
      expect(store.getState().trackerStatus).toEqual(newer);
      // With no event meanwhile, the answer is what the page shows.
      s.answers.set("tracker_status", old);
      await store.getState().refreshTracker();
      expect(store.getState().trackerStatus).toEqual(old);
    });

    it("runs one refresh at a time: calls made meanwhile share one that follows", async () => {
      const { s, history, wholeReads } = await following();
      history.record(aMatch({ matchId: "later", startedAt: 300 }));
      const asks = s.calls("tracker_history_changes").length;
      await Promise.all([store.getState().refreshTracker(), store.getState().refreshTracker(), store.getState().refreshTracker()]);
      expect(s.calls("tracker_history_changes").length - asks).toBe(2);
      expect(wholeReads()).toBe(1);
      expect(store.getState().trackerLocal.map((m) => m.matchId)).toEqual(["later", "second", "first"]);
    });
  });

  it("takes a new match: list, rank-up, first-match alert once, and a cue", async () => {
    const s = await started([]);
    store.getState().setSoundEnabled(true);
    const cues: string[] = [];
    setCuePlayer((cue) => cues.push(cue));
    s.fire("tracker:match", first);
    await settle();
    const climb = aMatch({ matchId: "climb", myRank: "Gold 1", startedAt: 200, endedAt: Date.UTC(2026, 5, 2) });
    s.fire("tracker:match", climb);
    s.fire("tracker:match", climb);
    s.fire("tracker:match", { matchId: "not a match" });
    await settle();
    const state = store.getState();
    expect(state.trackerLocal.map((m) => m.matchId)).toEqual(["climb", "first"]);
    expect(state.rankUpMoment).toMatchObject({ from: "Gold 2", to: "Gold 1" });
    expect(s.calls("toast_show")).toEqual([{ title: "You're live", body: "First match recorded on this PC. Open My Stats for your record." }]);
    expect(localStorage.getItem(FIRST_MATCH_KEY)).toBe("1");
    expect(cues).toEqual(["win", "rankup"]);
  });

  it("takes matches from the start-up backlog quietly, and greets the next new match as usual", async () => {
    const s = await started([]);
    store.getState().setSoundEnabled(true);
    const cues: string[] = [];
    setCuePlayer((cue) => cues.push(cue));
    const climb = aMatch({ matchId: "climb", myRank: "Gold 1", startedAt: 200, endedAt: Date.UTC(2026, 5, 2) });
    s.fire("tracker:match", { ...first, fromBacklog: true });
    s.fire("tracker:match", { ...climb, fromBacklog: true });
    await settle();
    // Stored as the records the history holds, without the mark.
    expect(store.getState().trackerLocal).toEqual([climb, first]);
    expect(store.getState().rankUpMoment).toBeNull();
    expect(s.calls("toast_show")).toEqual([]);
    expect(cues).toEqual([]);

    s.fire("tracker:match", { ...aMatch({ matchId: "tonight", myRank: "Gold 1", startedAt: 300, result: "loss" }), fromBacklog: false });
    await settle();
    expect(store.getState().trackerLocal.map((m) => m.matchId)).toEqual(["tonight", "climb", "first"]);
    expect(cues).toEqual(["loss"]);
  });

  it("celebrates no later first match once the key is set", async () => {
    localStorage.setItem(FIRST_MATCH_KEY, "1");
    const s = await started([]);
    s.fire("tracker:match", first);
    await settle();
    expect(s.calls("toast_show")).toEqual([]);
  });

  it.each([
    ["more matches recorded than held", { matchesRecorded: 2, lastEventAt: 100 }, 1],
    ["a later event with the same count", { matchesRecorded: 1, lastEventAt: 200 }, 0],
    ["a later event with a smaller count", { matchesRecorded: 0, lastEventAt: 200 }, 1],
    // A deletion or a clear in another window: no new event, fewer matches.
    ["the same event with a smaller count", { matchesRecorded: 0, lastEventAt: 100 }, 1],
  ])("status event: %s", async (_name, fields, refreshes) => {
    const s = await started();
    const before = s.calls("tracker_matches").length;
    s.fire("tracker:status", aStatus(fields));
    await settle();
    expect(s.calls("tracker_matches").length - before).toBe(refreshes);
    // A refresh replaces the event's status with the command's answer.
    expect(store.getState().trackerStatus).toMatchObject(refreshes ? status : fields);
  });

  it.each([
    ["deleteMatches", "tracker_delete_matches", "Could not delete matches: disk full", () => store.getState().deleteMatches(["first"])],
    ["clearTracker", "tracker_clear", "Could not clear history: disk full", () => store.getState().clearTracker()],
  ])("%s failing keeps the lists and tells why", async (_name, cmd, message, run) => {
    const s = await started();
    const deleted = cloudDouble();
    s.answers.set(cmd, new Error("disk full"));
    await run();
    expect(store.getState().error).toBe(message);
    expect(store.getState().trackerMatches).toEqual([first]);
    expect(deleted).toEqual([]);
  });

  it("restores the account's matches and clears them from the account with the local ones", async () => {
    const remote = aMatch({ matchId: "backup-1", startedAt: 50 });
    const deleted = cloudDouble({ restoreMatchesNow: async () => [remote] });
    await started();
    expect(store.getState().trackerMatches.map((m) => m.matchId)).toEqual(["first", "backup-1"]);
    await store.getState().deleteMatches(["nothing"]);
    await store.getState().clearTracker();
    await settle();
    expect(store.getState().trackerMatches).toEqual([]);
    expect(deleted).toEqual([["nothing"], ["first", "backup-1"]]);
  });

  it("counts a failed restore as checked and changes nothing else", async () => {
    cloudDouble({ restoreMatchesNow: async () => Promise.reject(new Error("offline")) });
    await started();
    expect(store.getState().restoreChecked).toBe(true);
    expect(store.getState().restoredMatches).toEqual([]);
  });

  it("drops restored matches on sign-out", async () => {
    cloudDouble({ restoreMatchesNow: async () => [aMatch({ matchId: "backup-1" })] });
    await started();
    store.getState().forgetRestoredHistory();
    expect(store.getState().trackerMatches).toEqual([first]);
    expect(store.getState().restoreChecked).toBe(false);
  });
});
