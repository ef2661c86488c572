// The texts posted with a card: parts joined with " · ", empty parts dropped. The compose address
// carries the caption encoded once, whatever it holds.
import { SITE_PRIMARY } from "../site/sites";
import type { PeriodSummary } from "../tracker/periods";

export const DOWNLOAD_URL = `${SITE_PRIMARY}/#download`;
export const COMPOSE_URL = "https://x.com/intent/tweet";

export const joinCaption = (parts: readonly (string | null | undefined)[]) =>
  parts.filter((p): p is string => typeof p === "string" && p.trim() !== "").join(" · ");

// "{w}–{l} ({pct}%)", or "{w}–{l}" without decided matches.
export function recordText(wins: number, losses: number): string {
  const decided = wins + losses;
  return decided > 0 ? `${wins}–${losses} (${Math.round((wins / decided) * 100)}%)` : `${wins}–${losses}`;
}

export function weekCaption(s: PeriodSummary): string {
  return joinCaption([
    `My week in Arena: ${recordText(s.wins, s.losses)}`,
    s.rankChange,
    s.bestDeck ? `Best deck: ${s.bestDeck.name}` : null,
    "Tracked locally with Marrowlight",
    DOWNLOAD_URL,
  ]);
}

export const sessionCaption = (s: PeriodSummary) => weekCaption(s).replace("My week in Arena", "My Arena session");

export interface MatchupsCaptionRow {
  archetype: string;
  wins: number;
  losses: number;
  deckId?: string;
}

// The meta deck's page on the product site.
export const metaDeckUrl = (deckId: string) => `${SITE_PRIMARY}/meta-web/deck/${encodeURIComponent(deckId)}.html`;

export function matchupsCaption(deck: string, wins: number, losses: number, rows: readonly MatchupsCaptionRow[]): string {
  const first = rows.slice(0, 3).map((r) => `${r.archetype} ${r.wins}–${r.losses}`);
  const deckId = rows[0]?.deckId;
  return joinCaption([
    `${deck}: ${recordText(wins, losses)} overall`,
    first.length > 0 ? `vs ${first.join(", ")}` : null,
    "Personal matchups · cards actually seen · Marrowlight",
    deckId ? metaDeckUrl(deckId) : DOWNLOAD_URL,
  ]);
}

export function climbCaption(label: string, wins: number, losses: number, now: string | null, peak: string | null): string {
  return joinCaption([
    `Climb: ${label}`,
    recordText(wins, losses),
    now ? `Now ${now}` : null,
    peak && peak !== now ? `Peak ${peak}` : null,
    "Marrowlight · free Arena companion",
    DOWNLOAD_URL,
  ]);
}

// The compose page of the social network with the caption as its text.
export const composeUrl = (caption: string) => `${COMPOSE_URL}?text=${encodeURIComponent(caption)}`;
