// The climb card (1080 × 1080): a season's (or all time's) rank path, record, streak and the decks
// that carried it.
import { deckClimbRows, stretchesOf, type DeckClimbRow } from "../../pages/climb/climbModel";
import { oldestFirst, matchSeason } from "../../pages/stats/statsModel";
import { parseRank, rankLabel, type RankRecord } from "../../tracker/rank";
import { currentStreak, isDecidedMatch, longestWinRun, matchRecord, type Streak } from "../../tracker/records";
import { currentSeasonKey, seasonLabel } from "../../tracker/time";
import type { TrackedMatch } from "../../tracker/types";
import { climbCaption } from "../captions";
import { drawBar, drawFooter, drawPanel, drawTile, encodePng, CONTENT_TOP, MARGIN, PALETTE, percentColour, startCard, type Card } from "../kit";
import { climbRowHeight, cutToWidth, font } from "../layout";

export const CLIMB_CARD_SIZE = { width: 1080, height: 1080 } as const;
export const CLIMB_KICKER = "Climb story · tracked on this PC";
const CONTENT_WIDTH = CLIMB_CARD_SIZE.width - 2 * MARGIN;

export interface ClimbCardData {
  title: string;
  // Every parsed rank of the range in time order, whatever its queue.
  ranks: RankRecord[];
  wins: number;
  losses: number;
  games: number;
  streak: Streak | null;
  longestWinRun: number;
  rows: DeckClimbRow[];
  window: "All-time" | "Season";
}

export const NO_SEASON_MATCHES = "No matches in that season";

// The label a climb is shared under: "All-time climb", "This season" or the season's label.
export function climbLabel(range: string, now: number): string {
  if (range === "all") return "All-time climb";
  return range === currentSeasonKey(now) ? "This season" : seasonLabel(range, now);
}

export const climbFileName = (range: string, now: number) =>
  `marrowlight-climb-${range === "all" ? "all-time" : range === currentSeasonKey(now) ? "this-season" : range}.png`;

// The card's facts for a range ("all" or a season key) of the list (newest first).
export function climbCardData(matches: readonly TrackedMatch[], range: string, now: number): ClimbCardData {
  const list = range === "all" ? [...matches] : matches.filter((m) => matchSeason(m) === range);
  const ordered = oldestFirst(list);
  const ranks = ordered.map((m) => parseRank(m.myRank)).filter((r): r is RankRecord => r !== null);
  const decided = ordered.filter(isDecidedMatch);
  const record = matchRecord(list);
  return {
    title: range === "all" ? "All-time climb" : range === currentSeasonKey(now) ? "This season's climb" : seasonLabel(range, now),
    ranks,
    wins: record.wins,
    losses: record.losses,
    games: list.length,
    streak: currentStreak(decided),
    longestWinRun: longestWinRun(decided),
    rows: deckClimbRows(list, ordered, stretchesOf(ordered)).slice(0, 3),
    window: range === "all" ? "All-time" : "Season",
  };
}

export function climbCardCaption(data: ClimbCardData, label: string): string {
  const last = data.ranks[data.ranks.length - 1];
  const peak = peakOf(data.ranks);
  return climbCaption(label, data.wins, data.losses, last ? rankLabel(last) : null, peak ? rankLabel(peak) : null);
}

function peakOf(ranks: readonly RankRecord[]): RankRecord | null {
  let peak: RankRecord | null = null;
  for (const r of ranks) if (!peak || r.score > peak.score) peak = r;
  return peak;
}

// The points of the path in a box: time evenly, scores between their lowest and highest.
export function pathPoints(ranks: readonly RankRecord[], x: number, y: number, w: number, h: number): { x: number; y: number }[] {
  const scores = ranks.map((r) => r.score);
  const lo = Math.min(...scores);
  const hi = Math.max(...scores);
  return scores.map((s, i) => ({
    x: x + (ranks.length > 1 ? (i / (ranks.length - 1)) * w : w / 2),
    y: y + h - (hi > lo ? (s - lo) / (hi - lo) : 0.5) * h,
  }));
}

function drawPath(card: Card, data: ClimbCardData, top: number): void {
  const { ctx } = card;
  const h = 236;
  drawPanel(card, MARGIN, top, CONTENT_WIDTH, h);
  const last = data.ranks[data.ranks.length - 1];
  const peak = peakOf(data.ranks)!;
  ctx.font = font(700, 19);
  ctx.fillStyle = PALETTE.mute;
  ctx.textAlign = "left";
  ctx.fillText("RANK PATH", MARGIN + 28, top + 40);
  ctx.font = font(800, 30);
  ctx.fillStyle = PALETTE.ink;
  ctx.textAlign = "right";
  ctx.fillText(rankLabel(last), MARGIN + CONTENT_WIDTH - 28, top + 44);
  const points = pathPoints(data.ranks, MARGIN + 36, top + 66, CONTENT_WIDTH - 72, 110);
  ctx.beginPath();
  points.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
  ctx.lineTo(points[points.length - 1].x, top + 186);
  ctx.lineTo(points[0].x, top + 186);
  ctx.closePath();
  const fill = ctx.createLinearGradient(0, top + 66, 0, top + 186);
  fill.addColorStop(0, "rgba(184,240,0,0.28)");
  fill.addColorStop(1, "rgba(184,240,0,0)");
  ctx.fillStyle = fill;
  ctx.fill();
  ctx.beginPath();
  points.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
  ctx.strokeStyle = card.accent;
  ctx.lineWidth = 4;
  ctx.lineJoin = "round";
  ctx.stroke();
  const peakIndex = data.ranks.indexOf(peak);
  if (peakIndex !== data.ranks.length - 1) {
    ctx.beginPath();
    ctx.arc(points[peakIndex].x, points[peakIndex].y, 8, 0, Math.PI * 2);
    ctx.fillStyle = PALETTE.gold;
    ctx.fill();
  }
  const end = points[points.length - 1];
  ctx.beginPath();
  ctx.arc(end.x, end.y, 9, 0, Math.PI * 2);
  ctx.fillStyle = card.accent;
  ctx.fill();
  ctx.font = font(600, 22);
  ctx.textAlign = "left";
  ctx.fillStyle = PALETTE.mute;
  ctx.fillText(rankLabel(data.ranks[0]), MARGIN + 28, top + h - 22);
  ctx.textAlign = "right";
  ctx.fillStyle = PALETTE.gold;
  ctx.fillText(`Peak ${rankLabel(peak)}`, MARGIN + CONTENT_WIDTH - 28, top + h - 22);
  ctx.textAlign = "left";
}

export function drawClimbCard(card: Card, data: ClimbCardData): void {
  const { ctx } = card;
  ctx.font = font(800, 54);
  ctx.fillStyle = card.accent;
  ctx.textAlign = "left";
  ctx.fillText(cutToWidth(card.measure, data.title, font(800, 54), CONTENT_WIDTH), MARGIN, CONTENT_TOP + 56);
  let y = CONTENT_TOP + 86;
  if (data.ranks.length >= 2) {
    drawPath(card, data, y);
    y += 236 + 24;
  }
  const tileH = 170;
  const tileW = (CONTENT_WIDTH - 2 * 24) / 3;
  const decided = data.wins + data.losses;
  const pct = decided > 0 ? Math.round((data.wins / decided) * 100) : null;
  drawTile(card, { x: MARGIN, y, w: tileW, h: tileH, label: "Record", value: pct === null ? `${data.wins}–${data.losses}` : `${data.wins}–${data.losses} · ${pct}%`, sub: `${data.games} ${data.games === 1 ? "game" : "games"}` });
  // One result is no streak: the tile shows one from two in a row, as every other streak does.
  const streak = data.streak && data.streak.count >= 2 ? data.streak : null;
  drawTile(card, {
    x: MARGIN + tileW + 24,
    y,
    w: tileW,
    h: tileH,
    label: "Streak",
    value: streak ? `${streak.result === "win" ? "W" : "L"} ×${streak.count}` : "—",
    valueColour: streak ? (streak.result === "win" ? PALETTE.win : PALETTE.loss) : undefined,
    sub: `best win run ${data.longestWinRun}`,
  });
  const last = data.ranks[data.ranks.length - 1];
  const peak = peakOf(data.ranks);
  drawTile(card, {
    x: MARGIN + 2 * (tileW + 24),
    y,
    w: tileW,
    h: tileH,
    ...(last
      ? { label: "Rank now", value: rankLabel(last), sub: peak && rankLabel(peak) !== rankLabel(last) ? `Peak ${rankLabel(peak)}` : null }
      : { label: "Window", value: data.window, sub: null }),
  });
  y += tileH + 24;
  const panelH = Math.max(120, CLIMB_CARD_SIZE.height - 118 - y);
  drawPanel(card, MARGIN, y, CONTENT_WIDTH, panelH);
  ctx.font = font(700, 19);
  ctx.fillStyle = PALETTE.mute;
  ctx.fillText("PATH BY DECK", MARGIN + 28, y + 40);
  const rows = data.rows.slice(0, 3);
  const rh = climbRowHeight(panelH, rows.length);
  rows.forEach((r, i) => {
    const ry = y + 64 + i * rh;
    const base = ry + rh * 0.45;
    const rowPct = r.rate === null ? null : Math.round(r.rate * 100);
    ctx.font = font(700, 26);
    ctx.fillStyle = PALETTE.ink;
    ctx.textAlign = "left";
    ctx.fillText(cutToWidth(card.measure, r.name, font(700, 26), CONTENT_WIDTH - 320), MARGIN + 28, base);
    ctx.font = font(600, 24);
    ctx.fillStyle = PALETTE.paper;
    ctx.fillText(`${r.wins}–${r.losses}`, MARGIN + CONTENT_WIDTH - 250, base);
    ctx.textAlign = "right";
    ctx.font = font(800, 26);
    ctx.fillStyle = percentColour(rowPct, card.accent);
    ctx.fillText(rowPct === null ? "—" : `${rowPct}%`, MARGIN + CONTENT_WIDTH - 28, base);
    ctx.textAlign = "left";
    drawBar(card, MARGIN + 28, base + 12, CONTENT_WIDTH - 56, 6, r.rate ?? 0, percentColour(rowPct, card.accent));
  });
  drawFooter(card);
}

export async function renderClimbCard(data: ClimbCardData): Promise<Blob> {
  const card = await startCard(CLIMB_CARD_SIZE.width, CLIMB_CARD_SIZE.height, CLIMB_KICKER);
  drawClimbCard(card, data);
  return encodePng(card.canvas);
}
