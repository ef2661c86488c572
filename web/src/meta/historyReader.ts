// Reader of the meta-share history (`/meta/history.json`): points without a date, format, mode,
// archetype or a finite share are dropped.
import type { HistoryPoint, MetaHistory } from "./bundleTypes";
import { isCalendarDate } from "./calendar";
import { asRecord, field, list, nonBlank, numberIn, text } from "./fields";

function readPoint(value: unknown): HistoryPoint | undefined {
  const r = asRecord(value);
  if (!r) return undefined;
  const date = text(field(r, "date"));
  const format = nonBlank(field(r, "format"));
  const mode = nonBlank(field(r, "mode"));
  const archetype = nonBlank(field(r, "archetype"));
  const pct = numberIn(field(r, "pct"), 0, 100);
  if (!isCalendarDate(date) || format === undefined || mode === undefined || archetype === undefined || pct === undefined) {
    return undefined;
  }
  return { date, format: format.trim(), mode: mode.trim().toLowerCase(), archetype, pct };
}

// The history file from any JSON value; undefined unless it is an object whose `points` is a list.
export function readMetaHistory(raw: unknown): MetaHistory | undefined {
  const r = asRecord(raw);
  const points = r && list(field(r, "points"));
  if (!r || !points) return undefined;
  const out: HistoryPoint[] = [];
  for (const item of points) {
    const point = readPoint(item);
    if (point) out.push(point);
  }
  const history: MetaHistory = { points: out };
  const updated = text(field(r, "updated"));
  if (updated !== undefined) history.updated = updated;
  return history;
}
