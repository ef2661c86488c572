// The galaxy's address query: read once at boot (what to show first), and written back as the view
// changes so the address can be shared or reloaded. Values that match nothing only warn.
import type { Universe } from "../data/universe";
import { LAYOUTS, type GalaxyStore, type Layout, type Shell } from "./store";

// A query listing more cards than a deck ever holds is read up to here.
export const MAX_CARD_ENTRIES = 1000;
export const WRITE_DELAY_MS = 250;

export interface QueryRequest {
  layout?: Layout;
  card?: number;
  shell?: Shell;
  set?: number;
  oracles?: Set<number>;
  warnings: string[];
}

const isLayout = (v: string | null): v is Layout => v !== null && (LAYOUTS as readonly string[]).includes(v);

function decodeEntry(raw: string): string {
  const spaced = raw.replace(/\+/g, " ");
  try {
    return decodeURIComponent(spaced).trim();
  } catch {
    return spaced.trim();
  }
}

// The raw text of the "cards" parameter (undecoded), or null.
function rawCards(search: string): string | null {
  const text = search.startsWith("?") ? search.slice(1) : search;
  for (const part of text.split("&")) {
    if (part.startsWith("cards=")) return part.slice("cards=".length);
    if (part === "cards") return "";
  }
  return null;
}

function oraclesOfEntry(universe: Universe, entry: string): number[] {
  const i = universe.indexOfUuid(entry);
  if (i >= 0) return [universe.col.oracleIdx[i]];
  return universe.oraclesNamed(entry);
}

export function readQuery(search: string, universe: Universe): QueryRequest {
  const params = new URLSearchParams(search);
  const out: QueryRequest = { warnings: [] };
  const layout = params.get("layout");
  if (isLayout(layout)) out.layout = layout;
  const card = params.get("card");
  if (card !== null) {
    const i = universe.indexOfUuid(card);
    if (i >= 0) out.card = i;
    else out.warnings.push(`[zqv] no card matches ?card=${card}`);
  }
  const shell = params.get("shell");
  if (shell === "title" || shell === "play") out.shell = shell;
  const set = params.get("set");
  if (set !== null) {
    const s = universe.indexOfSetCode(set);
    if (s >= 0) out.set = s;
    else out.warnings.push(`[zqv] no set matches ?set=${set}`);
  }
  const cards = rawCards(search);
  if (cards !== null) {
    let entries = cards.split(",").map(decodeEntry).filter((e) => e !== "");
    if (entries.length > MAX_CARD_ENTRIES) {
      out.warnings.push(`[zqv] ?cards= lists ${entries.length} cards; the first ${MAX_CARD_ENTRIES} are read`);
      entries = entries.slice(0, MAX_CARD_ENTRIES);
    }
    const oracles = new Set<number>();
    for (const entry of entries) {
      let found = oraclesOfEntry(universe, entry);
      if (found.length === 0 && entry.includes(",")) {
        found = entry.split(",").map((e) => e.trim()).filter((e) => e !== "").flatMap((e) => oraclesOfEntry(universe, e));
      }
      for (const o of found) oracles.add(o);
    }
    if (oracles.size > 0) out.oracles = oracles;
    else out.warnings.push("[zqv] no cards matched ?cards=");
  }
  return out;
}

// Puts a read query into the store. "play" also skips the intro flight.
export function applyQuery(request: QueryRequest, store: GalaxyStore, warn: (text: string) => void = console.warn): void {
  for (const w of request.warnings) warn(w);
  if (request.layout) store.set("layout", request.layout);
  if (request.set !== undefined) {
    store.patchFilter({ sets: new Set([request.set]) });
    if (!request.layout) store.set("layout", "sets");
  }
  if (request.oracles) {
    store.patchFilter({ oracles: new Set(request.oracles) });
    store.set("highlightOracles", new Set(request.oracles));
  }
  if (request.card !== undefined) store.set("selected", request.card);
  if (request.shell) {
    store.set("shell", request.shell);
    if (request.shell === "play") store.set("cameraCue", { kind: "skip-cinematic" });
  }
}

// The query text that describes the store's view now ("" for the plain view). `withShell`: the page's
// address named a valid shell, so the written one does too.
export function queryOf(store: GalaxyStore, universe: Universe, withShell: boolean): string {
  const { shell, selected, filter, layout } = store.state;
  const parts: string[] = [];
  if (withShell) parts.push(`shell=${shell}`);
  if (selected >= 0 && selected < universe.count) parts.push(`card=${universe.uuid(selected)}`);
  const oneSet = filter.sets.size === 1 ? universe.meta.sets[[...filter.sets][0]] : undefined;
  if (oneSet) parts.push(`set=${encodeURIComponent(oneSet.code)}`);
  if (layout !== "galaxy" || oneSet) parts.push(`layout=${layout}`);
  if (filter.oracles.size > 0) {
    const names = new Set<string>();
    for (const o of filter.oracles) {
      const name = universe.nameOfOracle(o);
      if (name !== "") names.add(name);
    }
    if (names.size > 0) parts.push(`cards=${[...names].map(encodeURIComponent).join(",")}`);
  }
  return parts.join("&");
}

// Rewrites the address (no new history entry) 250 ms after the selection, layout, filter or shell
// changed, once for any number of changes. Answers the way to stop.
export function keepQueryWritten(win: Window, store: GalaxyStore, universe: Universe, withShell: boolean): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const write = () => {
    timer = undefined;
    const q = queryOf(store, universe, withShell);
    const { pathname, hash } = win.location;
    win.history.replaceState(win.history.state, "", `${pathname}${q ? `?${q}` : ""}${hash}`);
  };
  const schedule = () => {
    if (timer === undefined) timer = setTimeout(write, WRITE_DELAY_MS);
  };
  const stops = (["selected", "layout", "filter", "shell"] as const).map((key) => store.on(key, schedule));
  return () => {
    stops.forEach((stop) => stop());
    if (timer !== undefined) clearTimeout(timer);
  };
}
