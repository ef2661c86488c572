// The galaxy's side of the window messages with the main window: what it reports (ready, error,
// links to open outside) and what it takes (highlights, a set to show). Messages go to the app's own
// origin only, and are taken only from the parent window on that origin.
import type { Universe } from "../data/universe";
import type { GalaxyStore } from "./store";
import { ownOrigin } from "./framed";

export const MESSAGE_SOURCE = "glimmerfen";
// Bounds on a highlight's lists; a message beyond them is ignored rather than cut.
export const MAX_HIGHLIGHT_ENTRIES = 20_000;
export const MAX_ENTRY_LENGTH = 300;

export type OutgoingMessage =
  | { type: "ready"; cards: number }
  | { type: "error"; message: string; reason?: "no-catalogue" }
  | { type: "open-external"; url: string };

export type IncomingMessage =
  | { type: "highlight"; names: string[]; uuids: string[] }
  | { type: "show-set"; code: string }
  | { type: "clear-highlight" };

// Posts `message` to the parent window on the app's own origin (nothing when there is none).
export function postToParent(win: Window, message: OutgoingMessage): void {
  const origin = ownOrigin(win);
  if (origin === null || win.parent === win) return;
  win.parent.postMessage({ source: MESSAGE_SOURCE, ...message }, origin);
}

function textList(value: unknown): string[] | null {
  if (value === undefined) return [];
  if (!Array.isArray(value) || value.length > MAX_HIGHLIGHT_ENTRIES) return null;
  for (const v of value) if (typeof v !== "string" || v.length > MAX_ENTRY_LENGTH) return null;
  return value as string[];
}

// The message `data` as one the galaxy acts on, or null for anything else.
export function readIncoming(data: unknown): IncomingMessage | null {
  if (typeof data !== "object" || data === null || Array.isArray(data)) return null;
  const m = data as Record<string, unknown>;
  if (m.source !== MESSAGE_SOURCE || typeof m.type !== "string") return null;
  switch (m.type) {
    case "clear-highlight":
      return { type: "clear-highlight" };
    case "show-set":
      return typeof m.code === "string" && m.code.length <= MAX_ENTRY_LENGTH ? { type: "show-set", code: m.code } : null;
    case "highlight": {
      const names = textList(m.names);
      const uuids = textList(m.uuids);
      return names && uuids ? { type: "highlight", names, uuids } : null;
    }
    default:
      return null;
  }
}

// The oracle ids that printing ids and card names stand for.
export function oraclesOf(universe: Universe, names: readonly string[], uuids: readonly string[]): Set<number> {
  const out = new Set<number>();
  for (const id of uuids) {
    const i = universe.indexOfUuid(id);
    if (i >= 0) out.add(universe.col.oracleIdx[i]);
  }
  for (const name of names) for (const o of universe.oraclesNamed(name)) out.add(o);
  return out;
}

export function applyIncoming(message: IncomingMessage, universe: Universe, store: GalaxyStore): void {
  if (message.type === "clear-highlight") {
    store.set("highlightOracles", new Set());
    store.patchFilter({ oracles: new Set() });
  } else if (message.type === "show-set") {
    const set = universe.indexOfSetCode(message.code);
    if (set < 0) return;
    store.patchFilter({ sets: new Set([set]) });
    store.set("layout", "sets");
  } else {
    store.set("highlightOracles", oraclesOf(universe, message.names, message.uuids));
  }
}

// Takes the parent's messages from now on; answers the way to stop.
export function listenToParent(win: Window, universe: Universe, store: GalaxyStore): () => void {
  const onMessage = (event: MessageEvent) => {
    if (event.source !== win.parent || win.parent === win) return;
    const origin = ownOrigin(win);
    if (origin === null || event.origin !== origin) return;
    const message = readIncoming(event.data);
    if (message) applyIncoming(message, universe, store);
  };
  win.addEventListener("message", onMessage);
  return () => win.removeEventListener("message", onMessage);
}

// The absolute http(s) address of another origin that a click on `link` leads to, else null.
export function outsideAddress(href: string, win: Window): string | null {
  let url: URL;
  try {
    url = new URL(href, win.location.href);
  } catch {
    return null;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return null;
  if (url.origin === win.location.origin) return null;
  return url.href;
}

// In a frame, a plain primary click on a link to another site is handed to the parent, which opens it
// in the user's browser. Answers the way to stop.
export function interceptOutsideLinks(win: Window): () => void {
  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented || event.button !== 0) return;
    if (event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
    const target = event.target as Element | null;
    const link = target && typeof target.closest === "function" ? target.closest("a[href]") : null;
    if (!link) return;
    const url = outsideAddress(link.getAttribute("href") ?? "", win);
    if (url === null) return;
    event.preventDefault();
    postToParent(win, { type: "open-external", url });
  };
  win.document.addEventListener("click", onClick, true);
  return () => win.document.removeEventListener("click", onClick, true);
}
