// The "Since you last looked" digest of the Decks page: the window since the last visit and up to three
// chips (the user's record, the board's movement, the current streak, the coming rotation).
import { DAY_MS } from "../../meta/calendar";
import type { BoardChange, MetaDiff } from "../../meta/metaDiff";
import { daysUntil } from "../../sets/setDates";

export const LAST_OPEN_KEY = "kst.daily.lastOpenAt";
export const LAST_OPEN_GAP_MS = 7_200_000;
export const MARK_OPEN_AFTER_MS = 1_500;
export const DIGEST_CHIP_LIMIT = 3;

// The stored last visit, or null when it is not a positive finite number.
export function readLastOpen(text: string | null): number | null {
  if (text === null || text.trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) && value > 0 ? value : null;
}

export interface DigestWindow {
  start: number;
  label: string;
}

// Since the last visit when it is more than two hours old; otherwise from the local start of
// yesterday.
export function digestWindow(lastOpenAt: number | null, nowMs: number): DigestWindow {
  if (lastOpenAt !== null && nowMs - lastOpenAt > LAST_OPEN_GAP_MS) return { start: lastOpenAt, label: "Since last open" };
  const midnight = new Date(nowMs);
  midnight.setHours(0, 0, 0, 0);
  return { start: midnight.getTime() - DAY_MS, label: "Yesterday + today" };
}

export interface MatchOutcome {
  endedAt: number;
  result: string;
}

// The end time and result of each tracked match the store holds; anything unreadable is left out.
export function readMatchOutcomes(value: unknown): MatchOutcome[] {
  if (!Array.isArray(value)) return [];
  const out: MatchOutcome[] = [];
  for (const item of value) {
    if (item === null || typeof item !== "object") continue;
    const { endedAt, result } = item as { endedAt?: unknown; result?: unknown };
    if (typeof endedAt !== "number" || !Number.isFinite(endedAt) || typeof result !== "string") continue;
    out.push({ endedAt, result });
  }
  return out;
}

export type DigestKind = "record" | "rank" | "meta" | "streak" | "rotation";

export interface DigestChip {
  kind: DigestKind;
  label: string;
  detail: string;
}

export interface DigestInput {
  window: DigestWindow;
  nowMs: number;
  matches: readonly MatchOutcome[];
  diff: MetaDiff | undefined;
  formatId: string | undefined;
  mode: string;
  // The next Standard rotation date of the sets bundle, when one is known.
  rotationDate: string | null | undefined;
}

const decided = (m: MatchOutcome) => m.result === "win" || m.result === "loss";

// The decided matches that ended inside the panel's window: every chip speaks of that window alone.
const decidedInWindow = (input: DigestInput) => input.matches.filter((m) => m.endedAt >= input.window.start && m.endedAt <= input.nowMs && decided(m));

function recordChip(input: DigestInput): DigestChip | undefined {
  const inWindow = decidedInWindow(input);
  if (inWindow.length === 0) return undefined;
  const wins = inWindow.filter((m) => m.result === "win").length;
  const losses = inWindow.length - wins;
  return {
    kind: "record",
    label: `${wins}–${losses} · ${Math.round((wins / inWindow.length) * 100)}%`,
    detail: `${input.window.label} · ${inWindow.length} decided`,
  };
}

function metaChip(input: DigestInput): DigestChip | undefined {
  const all = input.diff?.changes ?? [];
  const own = all.filter((c) => c.formatId === input.formatId && c.mode === input.mode);
  const changes: readonly BoardChange[] = own.length > 0 ? own : all;
  const pick = (list: (c: BoardChange) => string[]) => changes.find((c) => list(c).length > 0);
  const rose = pick((c) => c.rose);
  if (rose) return { kind: "meta", label: `Rising: ${rose.rose[0]}`, detail: "Meta board movement" };
  const entered = pick((c) => c.entered);
  if (entered) return { kind: "meta", label: `New: ${entered.entered[0]}`, detail: "Meta board movement" };
  const fell = pick((c) => c.fell);
  if (fell) return { kind: "meta", label: `Falling: ${fell.fell[0]}`, detail: "Meta board movement" };
  return undefined;
}

// A run that began before the window counts from the window's start: matches weeks old are no news.
function streakChip(input: DigestInput): DigestChip | undefined {
  const newestFirst = decidedInWindow(input).sort((a, b) => b.endedAt - a.endedAt);
  if (newestFirst.length === 0) return undefined;
  const result = newestFirst[0].result;
  let n = 0;
  while (n < newestFirst.length && newestFirst[n].result === result) n++;
  if (n < 2) return undefined;
  return { kind: "streak", label: `${result === "win" ? "W" : "L"} streak ×${n}`, detail: "Current run · decided matches" };
}

// The rotation date is a day of the player's own calendar, counted as the Set Radar counts it, so the
// chip and the radar agree on "tomorrow" at every hour.
function rotationChip(input: DigestInput): DigestChip | undefined {
  const d = daysUntil(input.rotationDate, input.nowMs);
  if (d === undefined || d < 0 || d > 90) return undefined;
  const label = d === 0 ? "Rotates today" : d === 1 ? "Rotates tomorrow" : `Rotation in ${d}d`;
  return { kind: "rotation", label, detail: "Standard rotation" };
}

// The digest's chips, at most three, in the order record, meta, streak, rotation (the last two only
// while fewer than three are there).
export function digestChips(input: DigestInput): DigestChip[] {
  const chips: DigestChip[] = [];
  for (const make of [recordChip, metaChip]) {
    const chip = make(input);
    if (chip) chips.push(chip);
  }
  for (const make of [streakChip, rotationChip]) {
    if (chips.length >= DIGEST_CHIP_LIMIT) break;
    const chip = make(input);
    if (chip) chips.push(chip);
  }
  return chips.slice(0, DIGEST_CHIP_LIMIT);
}
