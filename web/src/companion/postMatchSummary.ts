// The post-match summary's figures: form, records and the progression graph (ladder rank, or the
// running win rate without enough ranked samples), and the sparkline's geometry.
import type { LiveMatch } from "./liveMatch";
import { gamesOnDeck, matchesOnDeck, sessionStart } from "./overlayRecords";
import { winRate, type WinRecord } from "./overlayModel";
import type { Translate } from "./overlayView";
import type { HistoryMatch, RecordsSeam } from "./seams";

export const MAX_POINTS = 12;
export const MAX_FORM = 8;
export const NUDGE_STEP = 0.12;
export const NUDGE_CAP = 0.45;
// The sparkline's box: its height and padding; its width follows the summary's (180 until measured).
export const GRAPH_W = 180;
export const GRAPH_H = 46;
export const GRAPH_PAD = 6;

export interface GraphPoint {
  score: number;
  result: string;
  at: number;
  matchId: string;
  isNow?: boolean;
}

export interface Graph {
  kind: "rank" | "wr";
  kindLabel: string;
  values: number[];
  results: string[];
  firstLabel: string;
  lastLabel: string;
  hint: string;
  // The vertical range the sparkline spans.
  low: number;
  high: number;
}

export interface Form {
  results: string[];
  text: string;
  title: string;
}

export interface Summary {
  queueKind: "ranked" | "unranked" | "unknown";
  queueLabel: string;
  session: WinRecord | undefined;
  form: Form | undefined;
  graph: Graph | undefined;
}

// Shifts scores within one rank step by the games' results so that wins and losses at an unchanged
// step still show movement; Mythic scores and the live point stay where they are.
export function nudgePoints(points: readonly GraphPoint[]): number[] {
  if (points.length < 2) return points.map((p) => p.score);
  let offset = 0;
  let step = Math.floor(points[0]!.score);
  const out: number[] = [];
  for (const p of points) {
    if (p.score >= 20) {
      offset = 0;
      step = Math.floor(p.score);
      out.push(p.score);
    } else {
      if (Math.floor(p.score) !== step) {
        offset = 0;
        step = Math.floor(p.score);
      }
      out.push(p.isNow ? p.score : p.score + offset);
    }
    if (p.result === "win") offset = Math.min(NUDGE_CAP, offset + NUDGE_STEP);
    else if (p.result === "loss") offset = Math.max(-NUDGE_CAP, offset - NUDGE_STEP);
  }
  return out.map((v) => Math.round(v * 1e9) / 1e9);
}

// The same season by the calendar month (local time) of two time stamps.
const sameMonth = (a: number, b: number, records: RecordsSeam) => {
  const key = records.seasonKey(a);
  return key !== undefined && key === records.seasonKey(b);
};

function rankGraph(live: LiveMatch, history: readonly HistoryMatch[], start: number | undefined, records: RecordsSeam, t: Translate): Graph | undefined {
  const liveRanked = live.eventId === "" || records.isRankedQueue(live.eventId);
  const liveScore = liveRanked ? records.rankScore(live.rankNow) : undefined;
  const candidates = matchesOnDeck(history, live, records).filter((m) => records.isRankedQueue(m.eventId) && records.rankScore(m.myRank) !== undefined);
  const last = candidates[candidates.length - 1];
  if (!last) return undefined;
  const season = candidates.filter((m) =>
    m.seasonOrdinal !== undefined && last.seasonOrdinal !== undefined ? m.seasonOrdinal === last.seasonOrdinal : sameMonth(m.endedAt, last.endedAt, records),
  );
  const session = start === undefined ? [] : season.filter((m) => m.endedAt >= start);
  for (const [scope, list] of [["session", session], ["season", season]] as const) {
    const points: GraphPoint[] = list.map((m) => ({
      score: records.rankScore(m.myRank) as number,
      result: m.result,
      at: m.startedAt || m.endedAt,
      matchId: m.matchId,
    }));
    const tail = list[list.length - 1];
    const tailPoint = points[points.length - 1];
    if (liveScore !== undefined && tail && tailPoint && tail.matchId === live.matchId && liveScore !== tailPoint.score) {
      points.push({ score: liveScore, result: live.result ?? "other", at: tail.endedAt, matchId: live.matchId, isNow: true });
    }
    const kept = points.slice(-MAX_POINTS);
    if (kept.length < 2) continue;
    const values = nudgePoints(kept);
    const endsNow = kept[kept.length - 1]!.isNow === true;
    const raw = kept.map((p) => p.score);
    const allMythic = raw.every((s) => s >= 20);
    const span = Math.max(...values) - Math.min(...values);
    const label = (s: number) => (allMythic ? `Mythic ${records.mythicAxisLabel(s, span)}` : records.scoreLabel(s));
    const range = records.axisRange(values);
    const ending = t(endsNow ? "summary.rankEndsNow" : liveRanked ? "summary.rankLater" : "summary.rankUnranked");
    return {
      kind: "rank",
      kindLabel: t(scope === "session" ? "summary.sessionRank" : "summary.seasonRank"),
      values,
      results: kept.map((p) => p.result),
      firstLabel: label(raw[0]!),
      lastLabel: label(raw[raw.length - 1]!),
      hint: t("summary.rankHint", { n: kept.length, scope: t(scope === "session" ? "summary.thisSession" : "summary.thisSeason"), ending }),
      low: range.low,
      high: range.high,
    };
  }
  return undefined;
}

function winRateGraph(games: readonly HistoryMatch[], ranked: readonly HistoryMatch[], start: number | undefined, t: Translate): Graph | undefined {
  const rankedBase = ranked.length >= 2;
  const base = rankedBase ? ranked : games;
  const sessionPart = start === undefined ? [] : base.filter((m) => m.endedAt >= start);
  const inSession = sessionPart.length >= 2;
  const plotted = (inSession ? sessionPart : base).slice(-MAX_POINTS);
  if (plotted.length < 2) return undefined;
  let wins = 0;
  const values = plotted.map((m, i) => {
    if (m.result === "win") wins += 1;
    return (wins / (i + 1)) * 100;
  });
  let low = Math.min(...values);
  let high = Math.max(...values);
  if (high - low < 5) {
    const mid = (low + high) / 2;
    low = mid - 2.5;
    high = mid + 2.5;
  }
  const kindLabel = t(rankedBase ? (inSession ? "summary.sessionRankedWr" : "summary.rankedWr") : inSession ? "summary.sessionWr" : "summary.wrTrend");
  const hint = t(rankedBase ? "summary.wrRankedHint" : "summary.wrHint", {
    n: plotted.length,
    scope: t(inSession ? "summary.thisSession" : "summary.allRecorded"),
    note: t(rankedBase ? "summary.wrRankedNote" : "summary.wrAllNote"),
  });
  return {
    kind: "wr",
    kindLabel,
    values,
    results: plotted.map((m) => m.result),
    firstLabel: t("summary.firstWr", { pct: Math.round(values[0]!) }),
    lastLabel: t("summary.lastWr", { pct: Math.round(values[values.length - 1]!) }),
    hint,
    low,
    high,
  };
}

// Everything the summary draws for an ended live match, its texts in the language of `t`.
export function buildSummary(live: LiveMatch, history: readonly HistoryMatch[], now: number, records: RecordsSeam, t: Translate): Summary {
  const games = gamesOnDeck(history, live, records);
  const ranked = games.filter((m) => records.isRankedQueue(m.eventId));
  const start = sessionStart(history, now, records);
  let session: WinRecord | undefined;
  if (start !== undefined) {
    const part = games.filter((m) => m.endedAt >= start);
    const wins = part.filter((m) => m.result === "win").length;
    if (part.length > 0) session = { wins, losses: part.length - wins, wr: winRate(wins, part.length - wins) };
  }
  const formBase = (ranked.length > 0 ? ranked : games).slice(-MAX_FORM);
  let form: Form | undefined;
  if (formBase.length > 0) {
    const w = formBase.filter((m) => m.result === "win").length;
    const l = formBase.length - w;
    const text = t("summary.form", { wins: w, losses: l });
    form = {
      results: formBase.map((m) => m.result),
      text,
      title: t(ranked.length > 0 ? "summary.formRankedTitle" : "summary.formTitle", { n: formBase.length, form: text }),
    };
  }
  return {
    queueKind: records.queueKind(live.eventId),
    queueLabel: records.queueLabel(live.eventId),
    session,
    form,
    graph: rankGraph(live, history, start, records, t) ?? winRateGraph(games, ranked, start, t),
  };
}

export interface SparkPoint {
  x: number;
  y: number;
}

// The sparkline's points inside a box `width` wide and 46 high.
export function sparkPoints(values: readonly number[], low: number, high: number, width = GRAPH_W): SparkPoint[] {
  const n = values.length;
  const innerW = Math.max(0, width - 2 * GRAPH_PAD);
  const innerH = GRAPH_H - 2 * GRAPH_PAD;
  const span = high - low;
  return values.map((v, i) => ({
    x: GRAPH_PAD + (n === 1 ? innerW / 2 : (i / (n - 1)) * innerW),
    y: GRAPH_PAD + (1 - (span > 0 && Number.isFinite(span) ? (v - low) / span : 0.5)) * innerH,
  }));
}

// The points as an SVG polyline text: "x,y" with one decimal, separated by blanks.
export const sparkLine = (points: readonly SparkPoint[]): string => points.map((p) => `${p.x.toFixed(1)},${p.y.toFixed(1)}`).join(" ");
