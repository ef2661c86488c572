// The day-to-day diff of the boards: the snapshot of the last bundle shown, the diff of a new bundle
// against it, and the "Meta board moved" alert built from the diff.
import type { MetaBundle, PlayMode } from "./bundleTypes";
import { isCalendarDate } from "./calendar";
import { asRecord, field, list, text, textList } from "./fields";
import { META_LAST_DIFF_KEY, META_MOVER_NOTIFIED_KEY, META_SNAPSHOT_KEY } from "./metaKeys";
import { deckById } from "./metaModel";
import { readJson, writeJson } from "../prefs/storage";

export interface BoardChange {
  formatId: string;
  formatName: string;
  mode: PlayMode;
  rose: string[];
  fell: string[];
  entered: string[];
  left: string[];
}

export interface MetaDiff {
  previousDate: string | null;
  changes: BoardChange[];
}

export interface SnapshotFormat {
  id: string;
  name: string;
  bo1: string[];
  bo3: string[];
}

export interface MetaSnapshot {
  date: string;
  formats: SnapshotFormat[];
}

interface StoredDiff {
  forDate: string;
  previousDate: string | null;
  changes: BoardChange[];
}

export const EMPTY_META_DIFF: MetaDiff = Object.freeze({ previousDate: null, changes: [] }) as MetaDiff;

const MODES: readonly PlayMode[] = ["bo1", "bo3"];

// Deck names of a mode's whole id list (not only the shown eight), ids without a deck skipped.
function boardNames(bundle: MetaBundle, formatIndex: number, mode: PlayMode): string[] {
  const format = bundle.formats[formatIndex];
  const ids = mode === "bo1" ? format.bo1DeckIds : format.bo3DeckIds;
  const names: string[] = [];
  for (const id of ids) {
    const deck = deckById(bundle.decks, id);
    if (deck) names.push(deck.name);
  }
  return names;
}

// The boards of a bundle as the snapshot keeps them.
export function snapshotOf(bundle: MetaBundle): MetaSnapshot {
  return {
    date: bundle.date,
    formats: bundle.formats.map((format, i) => ({
      id: format.id,
      name: format.name,
      bo1: boardNames(bundle, i, "bo1"),
      bo3: boardNames(bundle, i, "bo3"),
    })),
  };
}

// The stored snapshot, or undefined when there is none or it cannot be read.
export function readMetaSnapshot(): MetaSnapshot | undefined {
  const r = asRecord(readJson(META_SNAPSHOT_KEY));
  const date = r && text(field(r, "date"));
  const formatsIn = r && list(field(r, "formats"));
  if (!r || date === undefined || !formatsIn) return undefined;
  const formats: SnapshotFormat[] = [];
  for (const item of formatsIn) {
    const f = asRecord(item);
    const id = f && text(field(f, "id"));
    if (!f || id === undefined) continue;
    formats.push({ id, name: text(field(f, "name")) ?? id, bo1: textList(field(f, "bo1")), bo3: textList(field(f, "bo3")) });
  }
  return { date, formats };
}

// True when both dates are calendar dates and `date` lies before `than`: a lagging host's bundle.
export function isEarlierDate(date: string, than: string): boolean {
  return isCalendarDate(date) && isCalendarDate(than) && date < than;
}

function readStoredDiff(): StoredDiff | undefined {
  const r = asRecord(readJson(META_LAST_DIFF_KEY));
  const forDate = r && text(field(r, "forDate"));
  const changesIn = r && list(field(r, "changes"));
  if (!r || forDate === undefined || !changesIn) return undefined;
  const changes: BoardChange[] = [];
  for (const item of changesIn) {
    const c = asRecord(item);
    const formatId = c && text(field(c, "formatId"));
    const mode = c && field(c, "mode");
    if (!c || formatId === undefined || (mode !== "bo1" && mode !== "bo3")) continue;
    changes.push({
      formatId,
      formatName: text(field(c, "formatName")) ?? formatId,
      mode,
      rose: textList(field(c, "rose")),
      fell: textList(field(c, "fell")),
      entered: textList(field(c, "entered")),
      left: textList(field(c, "left")),
    });
  }
  const previous = field(r, "previousDate");
  return { forDate, previousDate: typeof previous === "string" ? previous : null, changes };
}

function firstPositions(names: readonly string[]): Map<string, number> {
  const at = new Map<string, number>();
  names.forEach((name, i) => {
    if (!at.has(name)) at.set(name, i);
  });
  return at;
}

// The change of one board between yesterday's names and today's, or undefined when nothing moved.
export function boardChange(
  formatId: string,
  formatName: string,
  mode: PlayMode,
  previous: readonly string[],
  current: readonly string[],
): BoardChange | undefined {
  const before = firstPositions(previous);
  const now = firstPositions(current);
  const entered = current.filter((name) => !before.has(name));
  const left = previous.filter((name) => !now.has(name));
  const rose: string[] = [];
  const fell: string[] = [];
  for (const [name, at] of now) {
    const was = before.get(name);
    if (was === undefined) continue;
    if (at < was) rose.push(name);
    else if (at > was) fell.push(name);
  }
  if (rose.length + fell.length + entered.length + left.length === 0) return undefined;
  return { formatId, formatName, mode, rose, fell, entered, left };
}

// The diff of a bundle against the snapshot of the last bundle shown. The same meta day answers the
// stored diff of that day again; a bundle older than the snapshot (a lagging host) answers no changes
// and leaves the stored diff alone; a new day's diff is stored for that day.
export function computeMetaDiff(bundle: MetaBundle): MetaDiff {
  const snapshot = readMetaSnapshot();
  if (!snapshot || snapshot.date === bundle.date) {
    // The diff of this day was computed when the day's bundle was first shown. A snapshot of the same
    // day is no earlier day, so without that diff the previous day stays unknown.
    const stored = readStoredDiff();
    if (stored && stored.forDate === bundle.date) return { previousDate: stored.previousDate, changes: stored.changes };
    return { previousDate: null, changes: [] };
  }
  if (isEarlierDate(bundle.date, snapshot.date)) return { previousDate: null, changes: [] };
  const changes: BoardChange[] = [];
  bundle.formats.forEach((format, i) => {
    const before = snapshot.formats.find((f) => f.id === format.id);
    if (!before) return;
    for (const mode of MODES) {
      const change = boardChange(format.id, format.name, mode, before[mode], boardNames(bundle, i, mode));
      if (change) changes.push(change);
    }
  });
  const stored: StoredDiff = { forDate: bundle.date, previousDate: snapshot.date, changes };
  writeJson(META_LAST_DIFF_KEY, stored);
  return { previousDate: snapshot.date, changes };
}

// Stores the boards of a bundle as the snapshot, unless the stored snapshot is of a later day.
export function saveMetaSnapshot(bundle: MetaBundle): void {
  const current = readMetaSnapshot();
  if (current && isEarlierDate(bundle.date, current.date)) return;
  writeJson(META_SNAPSHOT_KEY, snapshotOf(bundle));
}

export const MOVER_SUMMARY_LIMIT = 3;
export const MOVER_NOTIFIED_LIMIT = 40;
export const MOVER_ALERT_TITLE = "Meta board moved";

// Up to three movers: "<name> (<format> <MODE>, rising|new)", joined with " · "; empty when none.
export function metaMoverSummary(changes: readonly BoardChange[]): string {
  const entries: string[] = [];
  for (const change of changes) {
    if (entries.length >= MOVER_SUMMARY_LIMIT) break;
    const rose = change.rose[0];
    const entered = change.entered[0];
    const name = rose ?? entered;
    if (name === undefined) continue;
    entries.push(`${name} (${change.formatName} ${change.mode.toUpperCase()}, ${rose !== undefined ? "rising" : "new"})`);
  }
  return entries.join(" · ");
}

// A text naming the day and the first mover of each board, so one movement alerts once.
export function metaMoverSignature(date: string | undefined, changes: readonly BoardChange[]): string {
  const parts = [date ? date : "unknown"];
  for (const change of changes) {
    if (change.rose[0] !== undefined) parts.push(`${change.formatId}:${change.mode}:↑${change.rose[0]}`);
    if (change.entered[0] !== undefined) parts.push(`${change.formatId}:${change.mode}:+${change.entered[0]}`);
  }
  return parts.join("|");
}

function readNotified(): string[] {
  return textList(readJson(META_MOVER_NOTIFIED_KEY));
}

// Whether an alert with this signature was shown already (an empty or dateless-only one counts as shown).
export function moverAlreadyNotified(signature: string): boolean {
  if (signature === "" || signature === "unknown") return true;
  return readNotified().includes(signature);
}

// Records a signature as shown, keeping the 40 most recent.
export function recordMoverNotified(signature: string): void {
  const notified = readNotified();
  if (notified.includes(signature)) return;
  notified.push(signature);
  writeJson(META_MOVER_NOTIFIED_KEY, notified.slice(-MOVER_NOTIFIED_LIMIT));
}

// The alert body for a summary.
export function metaMoverBody(summary: string): string {
  return `${summary}. Open Daily for the full board.`;
}
