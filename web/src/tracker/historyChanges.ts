// Keeping a held copy of the match history up to date from the tracker's change answers instead of
// reading the whole list again: matches added or updated go where their start puts them, removed ids
// leave. The copy is newest `startedAt` first, equal starts in history order, as `tracker_matches`
// answers it.

export interface HistoryRecord {
  matchId: string;
  startedAt: number;
}

export interface MatchChanges<T extends HistoryRecord> {
  added: readonly T[];
  updated: readonly T[];
  removed: readonly string[];
}

// Whether two JSON values would be written as the same text: arrays element by element, objects key
// by key in their order. Walking them costs far less than writing both out.
function sameJson(x: unknown, y: unknown): boolean {
  if (x === y) return true;
  if (typeof x !== "object" || typeof y !== "object" || x === null || y === null) return false;
  if (Array.isArray(x) || Array.isArray(y)) {
    if (!Array.isArray(x) || !Array.isArray(y) || x.length !== y.length) return false;
    for (let i = 0; i < x.length; i += 1) if (x[i] !== y[i] && !sameJson(x[i], y[i])) return false;
    return true;
  }
  const xk = Object.keys(x);
  const yk = Object.keys(y);
  if (xk.length !== yk.length) return false;
  for (let i = 0; i < xk.length; i += 1) {
    if (xk[i] !== yk[i]) return false;
    if (!sameJson((x as Record<string, unknown>)[xk[i]], (y as Record<string, unknown>)[xk[i]])) return false;
  }
  return true;
}

// Whether two records hold the same keys with equal values (key order aside at the top level).
export function sameRecord(a: object, b: object): boolean {
  if (a === b) return true;
  const ak = Object.keys(a);
  if (ak.length !== Object.keys(b).length) return false;
  for (const k of ak) {
    if (!sameJson((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k])) return false;
  }
  return true;
}

// The first position in a newest-first list whose match started before `startedAt`: a match goes
// there, after every one that started at the same time or later.
export function placeFor(list: readonly HistoryRecord[], startedAt: number): number {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (list[mid].startedAt >= startedAt) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// What a list grew from when it is an older list with matches put in and nothing else changed: a
// pass over a long history that kept its answer for the older list can carry it forward over the few
// added matches instead of walking every match again.
const growth = new WeakMap<readonly HistoryRecord[], { from: readonly HistoryRecord[]; added: readonly HistoryRecord[] }>();

export function grownFrom<T extends HistoryRecord>(list: readonly T[]): { from: readonly T[]; added: readonly T[] } | undefined {
  return growth.get(list) as { from: readonly T[]; added: readonly T[] } | undefined;
}

// `list` with `changes` applied; the very same array when they change nothing it holds (a match it
// holds already, equal; an id it does not hold removed), so a page that applies an answer twice, or
// one that holds a list read after the answer's start, draws nothing again.
export function applyMatchChanges<T extends HistoryRecord>(list: readonly T[], changes: MatchChanges<T>): readonly T[] {
  if (changes.added.length === 0 && changes.updated.length === 0 && changes.removed.length === 0) return list;
  const gone = new Set(changes.removed);
  const incoming = new Map<string, T>();
  for (const m of changes.updated) incoming.set(m.matchId, m);
  for (const m of changes.added) incoming.set(m.matchId, m);
  for (const id of gone) incoming.delete(id);
  // Most answers change nothing held: a new match (held by no one yet) or the repeat of one a page
  // already took from its event, which sits near the front. One pass that only looks, and stops once
  // every id asked about is found, tells whether the list must be rebuilt at all.
  let touched = false;
  let unfound = gone.size + incoming.size;
  const fresh = new Map(incoming);
  for (let i = 0; i < list.length && unfound > 0 && !touched; i += 1) {
    const held = list[i];
    if (gone.has(held.matchId)) {
      touched = true;
      continue;
    }
    const next = fresh.get(held.matchId);
    if (next === undefined) continue;
    unfound -= 1;
    fresh.delete(held.matchId);
    touched = next.startedAt !== held.startedAt || !sameRecord(held, next);
  }
  if (!touched) {
    if (fresh.size === 0) return list;
    const out = list.slice();
    for (const m of fresh.values()) out.splice(placeFor(out, m.startedAt), 0, m);
    growth.set(out, { from: list, added: [...fresh.values()] });
    return out;
  }
  let changed = false;
  const out: T[] = [];
  const placed: T[] = [];
  for (const held of list) {
    if (gone.has(held.matchId)) {
      changed = true;
      continue;
    }
    const next = incoming.get(held.matchId);
    if (next === undefined) {
      out.push(held);
      continue;
    }
    incoming.delete(held.matchId);
    if (next.startedAt !== held.startedAt) {
      changed = true;
      placed.push(next);
    } else if (sameRecord(held, next)) {
      out.push(held);
    } else {
      // In place: neighbours with the same start keep their order.
      changed = true;
      out.push(next);
    }
  }
  // In the answer's order (newest first), each after the ones with the same start placed before it.
  for (const m of [...placed, ...incoming.values()]) {
    out.splice(placeFor(out, m.startedAt), 0, m);
    changed = true;
  }
  return changed ? out : list;
}
