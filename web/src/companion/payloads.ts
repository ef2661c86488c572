// Readers for the companion pages' event payloads: anything of another shape reads as nothing.

export interface ToastPayload {
  title: string;
  body: string;
  lingerMs: number;
  moving: boolean;
}

export function readToastPayload(value: unknown): ToastPayload | undefined {
  if (!value || typeof value !== "object" || Array.isArray(value)) return undefined;
  const r = value as Record<string, unknown>;
  if (typeof r.title !== "string" || typeof r.body !== "string") return undefined;
  const linger = typeof r.lingerMs === "number" && Number.isFinite(r.lingerMs) ? Math.max(0, r.lingerMs) : 0;
  return { title: r.title, body: r.body, lingerMs: linger, moving: r.moving === true };
}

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
