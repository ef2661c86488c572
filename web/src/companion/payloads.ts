// Readers for the companion pages' event payloads: anything of another shape reads as nothing.
import { plainText } from "./liveMatch";

export interface ToastPayload {
  title: string;
  body: string;
  lingerMs: number;
  moving: boolean;
}

// The longest delay a page timer keeps (a longer one would fire at once).
export const MAX_TIMER_MS = 2 ** 31 - 1;
// The linger time of an alert that gives none: about as long as the native side keeps the window.
export const DEFAULT_LINGER_MS = 7000;

// A linger time a timer can use: missing or not a number gives the default, the rest is held within
// 0..2^31−1 ms.
export function clampLinger(value: unknown): number {
  if (typeof value !== "number" || Number.isNaN(value)) return DEFAULT_LINGER_MS;
  return Math.min(MAX_TIMER_MS, Math.max(0, value));
}

// The most of an alert the card shows, in characters; a longer title or body ends in "…". Alerts carry
// names from the feeds and the game (sets, opponents): the bound keeps a card that grows for its text
// well inside any screen whatever a feed sends, while every alert the program writes fits whole.
export const ALERT_TITLE_MAX = 200;
export const ALERT_BODY_MAX = 600;

export function readToastPayload(value: unknown): ToastPayload | undefined {
  if (!value || typeof value !== "object" || Array.isArray(value)) return undefined;
  const r = value as Record<string, unknown>;
  if (typeof r.title !== "string" || typeof r.body !== "string") return undefined;
  return {
    title: plainText(r.title, ALERT_TITLE_MAX)!,
    body: plainText(r.body, ALERT_BODY_MAX)!,
    lingerMs: clampLinger(r.lingerMs),
    moving: r.moving === true,
  };
}

export type ToastTone = "win" | "loss" | "draw" | "neutral";

// The lead (first part) and the rest of an alert body split at "·".
export function splitToastBody(body: string): { lead: string; rest: string[] } {
  const parts = body
    .split("·")
    .map((p) => p.trim())
    .filter((p) => p !== "");
  if (parts.length === 0) return { lead: body, rest: [] };
  return { lead: parts[0]!, rest: parts.slice(1) };
}

// The tone of an alert from its lead.
export function toastTone(lead: string): ToastTone {
  const l = lead.toLowerCase();
  if (l.startsWith("win")) return "win";
  if (l.startsWith("loss")) return "loss";
  if (l.startsWith("draw")) return "draw";
  return "neutral";
}

export const LEAVE_MS = 450;

// Milliseconds after an alert arrives at which it starts to fade out.
export const leaveDelay = (lingerMs: number): number => Math.max(LEAVE_MS, clampLinger(lingerMs) - LEAVE_MS);

export interface LiveView {
  phase: string;
  opponentName?: string;
}

// The live match as far as the companion pages need it; null and odd payloads clear it.
export function readLiveView(value: unknown): LiveView | null {
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const r = value as Record<string, unknown>;
  if (typeof r.phase !== "string") return null;
  const view: LiveView = { phase: r.phase };
  if (typeof r.opponentName === "string" && r.opponentName !== "") view.opponentName = r.opponentName;
  return view;
}

// True while a match plays or has just ended.
export const isTracking = (live: LiveView | null): boolean => live?.phase === "playing" || live?.phase === "ended";
