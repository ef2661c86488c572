// One wrapper per tracker command. Readers never fail towards the pages; editors hand their failure
// to the caller; exports fail with a plain message outside the desktop shell.
import { failureMessage } from "../tracker/errors";
import { isTrackedMatch, isTrackerStatus, type DeckExport, type TrackedMatch, type TrackerStatus } from "../tracker/types";
import { askCommand, invokeCommand, type CommandArgs, type CommandName } from "./commands";
import { listenNative, type Unlisten } from "./events";
import { inDesktopShell } from "./native";

// The tracker's status; null outside the shell, on failure, or for an answer of another shape.
export async function trackerStatus(): Promise<TrackerStatus | null> {
  const answer = await askCommand("tracker_status");
  return isTrackerStatus(answer) ? answer : null;
}

// The live match as the tracker published it last, unread (the pages read it like the "tracker:live"
// payload); undefined outside the shell or on failure.
export const trackerLive = (): Promise<unknown> => askCommand("tracker_live");

// The entries of the recorded-matches answer as sent, newest first; null outside the shell, on failure
// or for an answer that is not a list.
export async function trackerMatchEntries(): Promise<unknown[] | null> {
  const answer = await askCommand("tracker_matches");
  return Array.isArray(answer) ? answer : null;
}

// The recorded matches, newest first; null outside the shell or on failure (pages show that as no
// matches). Elements that are not match records are dropped.
export async function trackerMatches(): Promise<TrackedMatch[] | null> {
  const entries = await trackerMatchEntries();
  if (entries === null) return null;
  return entries.every(isTrackedMatch) ? (entries as TrackedMatch[]) : entries.filter(isTrackedMatch);
}

// A mark that changes whenever the history does and only then; null outside the shell or on failure.
export async function trackerHistoryRevision(): Promise<string | null> {
  const answer = await askCommand("tracker_history_revision");
  return typeof answer === "string" ? answer : null;
}

// What changed in the history after a revision the page holds, entries as sent: with `reload` the
// page reads the whole list again (the history was replaced, or the revision is unknown); else the
// records added and updated meanwhile (newest first) and the ids removed. `revision` is the one the
// answer brings the page to. Null outside the shell, on failure, or for an answer of another shape.
export interface HistoryChangeEntries {
  revision: string;
  reload: boolean;
  added: unknown[];
  updated: unknown[];
  removed: string[];
}

export async function trackerHistoryChangeEntries(since: string): Promise<HistoryChangeEntries | null> {
  const answer = await askCommand("tracker_history_changes", { since });
  if (typeof answer !== "object" || answer === null) return null;
  const a = answer as Record<string, unknown>;
  if (typeof a.revision !== "string" || typeof a.reload !== "boolean") return null;
  if (a.reload) return { revision: a.revision, reload: true, added: [], updated: [], removed: [] };
  if (!Array.isArray(a.added) || !Array.isArray(a.updated) || !Array.isArray(a.removed)) return null;
  const removed = a.removed.filter((id): id is string => typeof id === "string");
  return { revision: a.revision, reload: false, added: a.added, updated: a.updated, removed };
}

// The same with the records checked: elements that are not match records are dropped.
export interface HistoryChanges {
  revision: string;
  reload: boolean;
  added: TrackedMatch[];
  updated: TrackedMatch[];
  removed: string[];
}

export async function trackerHistoryChanges(since: string): Promise<HistoryChanges | null> {
  const entries = await trackerHistoryChangeEntries(since);
  if (entries === null) return null;
  return { ...entries, added: entries.added.filter(isTrackedMatch), updated: entries.updated.filter(isTrackedMatch) };
}

// The ids of matches deleted on this machine; empty outside the shell or on failure.
export async function trackerDeletedIds(): Promise<string[]> {
  const answer = await askCommand("tracker_deleted_ids");
  return Array.isArray(answer) ? answer.filter((id): id is string => typeof id === "string") : [];
}

// Empties the history; does nothing outside the shell; a failure rejects with its message.
export async function trackerClear(): Promise<void> {
  await invokeCommand("tracker_clear");
}

// Deletes matches by id; does nothing outside the shell; a failure rejects with its message.
export async function trackerDeleteMatches(matchIds: readonly string[]): Promise<void> {
  await invokeCommand("tracker_delete_matches", { matchIds: [...matchIds] });
}

async function exportCommand(cmd: CommandName, outside: string, args?: CommandArgs): Promise<string> {
  if (!inDesktopShell()) throw new Error(outside);
  let answer: unknown;
  try {
    answer = await invokeCommand(cmd, args);
  } catch (err) {
    throw new Error(failureMessage(err));
  }
  return typeof answer === "string" ? answer : "";
}

// Writes every match as CSV into Downloads; answers the file's path.
export const trackerExportCsv = () => exportCommand("tracker_export_csv", "CSV export needs the desktop app.");

// Writes the diagnostic file into Downloads; answers its path.
export const trackerExportDiagnostic = () =>
  exportCommand("tracker_export_diagnostic", "Diagnostic export needs the desktop app.");

// Writes one decklist file per deck into a new Downloads folder; answers the folder's path.
export const writeDeckLibrary = (decks: readonly DeckExport[]) =>
  exportCommand("tracker_export_decklists", "Exporting decklists needs the desktop app.", {
    decks: decks.map((d) => ({ name: d.name, format: d.format, text: d.text })),
  });

// Subscribes to "tracker:match" and "tracker:status"; payloads of another shape are ignored. A match
// the native side read from what the game's logs held when the program started comes marked
// "fromBacklog": `onMatch` gets the record without the mark, and the mark as `fromBacklog`. Outside the
// shell nothing is subscribed and the answer is empty.
export function subscribeTracker(
  onMatch: (m: TrackedMatch, fromBacklog: boolean) => void,
  onStatus: (s: TrackerStatus) => void,
): Unlisten[] {
  if (!inDesktopShell()) return [];
  return [
    listenNative("tracker:match", (payload) => {
      if (!isTrackedMatch(payload)) return;
      const { fromBacklog, ...match } = payload as TrackedMatch & { fromBacklog?: unknown };
      onMatch(match, fromBacklog === true);
    }),
    listenNative("tracker:status", (payload) => {
      if (isTrackerStatus(payload)) onStatus(payload);
    }),
  ];
}
