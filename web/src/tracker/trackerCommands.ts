// One wrapper per tracker command. Readers never fail towards the pages; editors hand their failure
// to the caller; exports fail with a plain message outside the desktop shell.
import { listenNative, type Unlisten } from "../bridge/events";
import { native } from "../bridge/native";
import { failureMessage } from "./errors";
import { isTrackedMatch, isTrackerStatus, type DeckExport, type TrackedMatch, type TrackerStatus } from "./types";

async function ask(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
  const bridge = native();
  if (!bridge) return undefined;
  try {
    return await bridge.invoke<unknown>(cmd, args);
  } catch {
    return undefined;
  }
}

// The tracker's status; null outside the shell, on failure, or for an answer of another shape.
export async function trackerStatus(): Promise<TrackerStatus | null> {
  const answer = await ask("tracker_status");
  return isTrackerStatus(answer) ? answer : null;
}

// The recorded matches, newest first; null outside the shell or on failure (pages show that as no
// matches). Elements that are not match records are dropped.
export async function trackerMatches(): Promise<TrackedMatch[] | null> {
  const answer = await ask("tracker_matches");
  if (!Array.isArray(answer)) return null;
  return answer.every(isTrackedMatch) ? (answer as TrackedMatch[]) : answer.filter(isTrackedMatch);
}

// A mark that changes whenever the history does and only then; null outside the shell or on failure.
export async function trackerHistoryRevision(): Promise<string | null> {
  const answer = await ask("tracker_history_revision");
  return typeof answer === "string" ? answer : null;
}

// The ids of matches deleted on this machine; empty outside the shell or on failure.
export async function trackerDeletedIds(): Promise<string[]> {
  const answer = await ask("tracker_deleted_ids");
  return Array.isArray(answer) ? answer.filter((id): id is string => typeof id === "string") : [];
}

// Empties the history; does nothing outside the shell; a failure rejects with its message.
export async function trackerClear(): Promise<void> {
  const bridge = native();
  if (!bridge) return;
  await bridge.invoke("tracker_clear");
}

// Deletes matches by id; does nothing outside the shell; a failure rejects with its message.
export async function trackerDeleteMatches(matchIds: readonly string[]): Promise<void> {
  const bridge = native();
  if (!bridge) return;
  await bridge.invoke("tracker_delete_matches", { matchIds: [...matchIds] });
}

async function exportCommand(cmd: string, outside: string, args?: Record<string, unknown>): Promise<string> {
  const bridge = native();
  if (!bridge) throw new Error(outside);
  let answer: unknown;
  try {
    answer = await bridge.invoke<unknown>(cmd, args);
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

// Subscribes to "tracker:match" and "tracker:status"; payloads of another shape are ignored. Outside
// the shell nothing is subscribed and the answer is empty.
export function subscribeTracker(
  onMatch: (m: TrackedMatch) => void,
  onStatus: (s: TrackerStatus) => void,
): Unlisten[] {
  if (!native()) return [];
  return [
    listenNative("tracker:match", (payload) => {
      if (isTrackedMatch(payload)) onMatch(payload);
    }),
    listenNative("tracker:status", (payload) => {
      if (isTrackerStatus(payload)) onStatus(payload);
    }),
  ];
}
