// The main window's side of the card galaxy: the frame's address, which of the frame's messages count,
// and the card names the player's own history lights up.
import type { TrackedMatch } from "../../tracker/types";

export const GALAXY_PAGE = "/glimmerfen/index.html";
export const GALAXY_SOURCE = "glimmerfen";
// A galaxy that has not said it is ready by then has failed.
export const BOOT_TIMEOUT_MS = 45_000;

export type GalaxyMessage =
  | { type: "ready"; cards: number }
  | { type: "error"; message: string; noCatalogue: boolean }
  | { type: "open-external"; url: string };

export function frameAddress(query: string): string {
  return query === "" ? GALAXY_PAGE : `${GALAXY_PAGE}?${query}`;
}

// The galaxy's query that shows one set: filtered to it, in the "sets" layout.
export function setGalaxyQuery(code: string): string {
  return `shell=play&set=${encodeURIComponent(code)}&layout=sets`;
}

// Whether the query asks for cards of its own (then the player's history is not lit over them).
export function queryNamesCards(query: string): boolean {
  return query.split("&").some((part) => part === "cards" || part.startsWith("cards="));
}

// An absolute http(s) address, the only kind the frame may have opened outside.
export function outsideUrl(value: unknown): string | null {
  if (typeof value !== "string") return null;
  try {
    const url = new URL(value);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}

// The message as one the page acts on: only from the frame's own window on the app's own origin, an
// object tagged with the galaxy's source and a text type.
export function frameMessage(event: Pick<MessageEvent, "source" | "origin" | "data">, frame: Window | null, origin: string): GalaxyMessage | null {
  if (frame === null || event.source !== frame || event.origin !== origin) return null;
  const data = event.data as unknown;
  if (typeof data !== "object" || data === null || Array.isArray(data)) return null;
  const m = data as Record<string, unknown>;
  if (m.source !== GALAXY_SOURCE || typeof m.type !== "string") return null;
  if (m.type === "ready") return { type: "ready", cards: typeof m.cards === "number" ? m.cards : 0 };
  if (m.type === "error") {
    return { type: "error", message: typeof m.message === "string" ? m.message : "", noCatalogue: m.reason === "no-catalogue" };
  }
  if (m.type === "open-external") {
    const url = outsideUrl(m.url);
    return url === null ? null : { type: "open-external", url };
  }
  return null;
}

// The game card ids of the player's own decks over the whole history: main decks and sideboards.
export function playedCardIds(matches: readonly TrackedMatch[]): number[] {
  const ids = new Set<number>();
  for (const m of matches) {
    for (const id of m.deckMain ?? []) ids.add(id);
    for (const id of m.deckSide ?? []) ids.add(id);
  }
  return [...ids].sort((a, b) => a - b);
}

// Distinct non-empty names, in the ids' order.
export function distinctNames(ids: readonly number[], names: ReadonlyMap<number, string>): string[] {
  const out = new Set<string>();
  for (const id of ids) {
    const name = names.get(id)?.trim();
    if (name) out.add(name);
  }
  return [...out];
}
