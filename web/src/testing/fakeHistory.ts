// A stand-in for the tracker's history on a fake shell: the whole list, its revision and the change
// answers, kept from the edits a test makes, so a page can be followed through recording, merging,
// deleting and clearing. The tracker's journal keeps the net change per match id; so does this.
import type { TrackedMatch } from "../tracker/types";
import type { FakeShell } from "./fakeShell";

export interface FakeHistory {
  record(...matches: TrackedMatch[]): void;
  update(match: TrackedMatch): void;
  remove(...ids: string[]): void;
  // Replaced whole (cleared, loaded): every earlier revision is unknown.
  rewrite(matches: TrackedMatch[]): void;
  revision(): string;
  // Newest first, equal starts in history order: what `tracker_matches` answers.
  list(): TrackedMatch[];
}

export function installFakeHistory(shell: FakeShell, initial: readonly TrackedMatch[] = []): FakeHistory {
  let generation = 1;
  let journal: { kind: "added" | "updated" | "removed"; id: string }[] = [];
  let held: TrackedMatch[] = [...initial];
  const history: FakeHistory = {
    record: (...matches) => {
      for (const m of matches) {
        held.push(m);
        journal.push({ kind: "added", id: m.matchId });
      }
    },
    update: (match) => {
      held = held.map((m) => (m.matchId === match.matchId ? match : m));
      journal.push({ kind: "updated", id: match.matchId });
    },
    remove: (...ids) => {
      held = held.filter((m) => !ids.includes(m.matchId));
      for (const id of ids) journal.push({ kind: "removed", id });
    },
    rewrite: (matches) => {
      held = [...matches];
      journal = [];
      generation += 1;
    },
    revision: () => `${generation}.${journal.length}`,
    list: () =>
      held
        .map((m, i) => ({ m, i }))
        .sort((a, b) => b.m.startedAt - a.m.startedAt || a.i - b.i)
        .map((e) => e.m),
  };
  shell.answers.set("tracker_history_revision", () => history.revision());
  shell.answers.set("tracker_matches", () => history.list());
  shell.answers.set("tracker_history_changes", (args: Record<string, unknown>) => {
    const [g, n] = String(args.since).split(".").map(Number);
    if (g !== generation || !(n >= 0 && n <= journal.length)) return { revision: history.revision(), reload: true };
    const last = new Map<string, { added: boolean; kind: string }>();
    for (const e of journal.slice(n)) {
      const was = last.get(e.id);
      last.delete(e.id);
      last.set(e.id, { added: (was?.added ?? false) || e.kind === "added", kind: e.kind });
    }
    const now = history.list();
    const pick = (ids: string[]) => now.filter((m) => ids.includes(m.matchId));
    const entries = [...last.entries()];
    return {
      revision: history.revision(),
      reload: false,
      added: pick(entries.filter(([, v]) => v.kind !== "removed" && v.added).map(([id]) => id)),
      updated: pick(entries.filter(([, v]) => v.kind !== "removed" && !v.added).map(([id]) => id)),
      removed: entries.filter(([, v]) => v.kind === "removed").map(([id]) => id),
    };
  });
  return history;
}
