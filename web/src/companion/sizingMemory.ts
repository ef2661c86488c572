// What the overlay remembers about its own size, and how each thing that happens to the window changes
// it. Nothing here touches the window: the sizing hook reads the window, hands what it read to
// `sizingStep`, and applies the extent the step asks for.
import {
  BAR_HEIGHT,
  CHOOSER_MIN_HEIGHT,
  COMPACT_TOLERANCE,
  extentOf,
  INITIAL_HEIGHT,
  INITIAL_WIDTH,
  MAX_HEIGHT,
  MIN_EXPANDED_HEIGHT,
  SUMMARY_MIN_HEIGHT,
  type OverlayGeometry,
  type Room,
} from "./overlaySizing";

export type { Room };

export interface SizingMemory {
  // The height the window takes when expanded, also while it is a bar.
  expandedHeight: number;
  width: number;
  // Whether the window is the bar alone.
  compact: boolean;
  // The height and state before the page sized the window for a summary; the next collapse or match
  // goes back to it.
  beforeGrowth?: { height: number; expanded: boolean };
  // An expansion that waits for the first update with something to show.
  pendingExpand: boolean;
  // The match the window was last sized for, and the one it last grew for.
  sizedMatchId?: string;
  grownMatchId?: string;
  // The expanded height is one the player has had on screen or chose by resizing. Until then it is
  // only a placeholder, and the first expansion fits the list instead.
  heightSettled: boolean;
  // The extent the window had before the window-mode chooser made room for itself, while that room is
  // still the chooser's: it goes back to it when the chooser goes. Whatever sizes the window after the
  // chooser (the summary of a match that ended unanswered, the player's toggle or resize) owns the
  // height from then on, and the chooser gives nothing back over it.
  beforeChooser?: Extent;
}

export interface Size {
  width: number;
  height: number;
}

export interface Extent extends Size {
  compact: boolean;
}

// How tall the expanded page would like to be, measured on the page once its list is drawn (logical
// pixels): everything around the list's content (bar, header, tabs, foot, borders and paddings), the
// whole content, and the content's height down to its eighth row (the whole content when it has fewer
// rows, room for eight rows when it has none yet).
export interface ListFit {
  chrome: number;
  content: number;
  eightRows: number;
}

export const FIT_ROWS = 8;

// The first expanded height: the whole list, with room for eight rows at least (a list not yet known
// fills in), within the work area's height (the window then moves up into it) and 900, never under 120.
// Without a known work area only the bounds apply.
export function fittedHeight(fit: ListFit, room?: Room): number {
  const cap = Math.min(MAX_HEIGHT, room ? room.bottom - room.top : MAX_HEIGHT);
  const height = Math.min(cap, fit.chrome + Math.max(fit.content, fit.eightRows));
  return Math.ceil(Math.max(MIN_EXPANDED_HEIGHT, height));
}

export type SizingEvent =
  // The page opened with the stored geometry (if any), whether its height is settled, and the window's
  // size (if it could be read).
  | { type: "opened"; stored?: OverlayGeometry; settled?: boolean; size?: Size; startExpanded: boolean }
  | { type: "compactSet"; compact: boolean }
  // The user resized the window, which now has `size`.
  | { type: "measured"; size?: Size }
  // The list folds into the bar; `size` is the window's size before.
  | { type: "collapsed"; size?: Size }
  // The list opens, at `height` or the remembered height; while no height is settled, at the height
  // that fits the list as measured (`fit`, in the room the window has).
  | { type: "expanded"; height?: number; fit?: { list: ListFit; room?: Room } }
  | { type: "sizedFor"; matchId: string }
  | { type: "grownFor"; matchId: string }
  | { type: "growthDropped" }
  // A new match after the summary changed the window's height: the window, at `size`, goes back to the
  // list's height.
  | { type: "summaryLeft"; size?: Size }
  // A new match with the stored geometry (if any): expanded when wanted and there is something to show.
  | { type: "matchSized"; stored?: OverlayGeometry; startExpanded: boolean; hasContent: boolean }
  | { type: "pendingSet"; pending: boolean }
  // The match ended with a summary to show; the window is at `size`, and the summary drawn measures
  // `fit` (when it could be measured).
  | { type: "summaryShown"; size?: Size; fit?: { list: ListFit; room?: Room } }
  // What the summary shows changed while the window has its height: it follows the summary's.
  | { type: "summaryChanged"; size?: Size; fit: { list: ListFit; room?: Room } }
  // The window-mode chooser appeared with the window at `size`, or went.
  | { type: "chooserShown"; size?: Size }
  | { type: "chooserGone" }
  // A drag of a layer's edge reached `size`.
  | { type: "layerResized"; size: Size };

export interface SizingStep {
  memory: SizingMemory;
  // The extent to ask for, if any.
  apply?: Extent;
  // Whether the window is brought back onto its monitor after the extent.
  keepOnScreen?: boolean;
  // What happens once the extent has been applied.
  then?: SizingEvent;
}

export function initialSizing(startExpanded: boolean): SizingMemory {
  return { expandedHeight: INITIAL_HEIGHT, width: INITIAL_WIDTH, compact: !startExpanded, pendingExpand: false, heightSettled: false };
}

// Whether the stored geometry says "expanded": the state before a summary's growth while one lasts.
export function savedExpanded(memory: SizingMemory): boolean {
  return memory.beforeGrowth?.expanded ?? !memory.compact;
}

const bar = (width: number): Extent => ({ width, height: BAR_HEIGHT, compact: true });
const list = (width: number, height: number): Extent => ({ width, height, compact: false });
const roomy = (memory: SizingMemory) => Math.max(memory.expandedHeight, MIN_EXPANDED_HEIGHT);

// Events that leave the window's size to whatever decided it last.
const LEAVES_SIZE = new Set<SizingEvent["type"]>(["compactSet", "sizedFor", "grownFor", "growthDropped", "pendingSet", "chooserShown", "chooserGone"]);
// Whether `event` decides the window's height from now on (a resize of what is still a bar in memory
// keeps only its width, and the chooser's room stays the chooser's).
const decidesHeight = (memory: SizingMemory, event: SizingEvent) =>
  !LEAVES_SIZE.has(event.type) && !(event.type === "measured" && memory.compact);

// The memory after `event`, and what to do to the window.
export function sizingStep(memory: SizingMemory, event: SizingEvent): SizingStep {
  const next = decide(memory, event);
  if (next.memory.beforeChooser && decidesHeight(memory, event)) next.memory = { ...next.memory, beforeChooser: undefined };
  return next;
}

function decide(memory: SizingMemory, event: SizingEvent): SizingStep {
  const m = memory;
  switch (event.type) {
    case "opened": {
      const { stored, size } = event;
      if (stored) {
        const next = {
          ...m,
          expandedHeight: Math.max(stored.height, MIN_EXPANDED_HEIGHT),
          width: stored.width,
          pendingExpand: stored.expanded,
          compact: true,
          heightSettled: event.settled === true,
        };
        return { memory: next, apply: bar(stored.width) };
      }
      if (!size) return { memory: m };
      const compact = !event.startExpanded;
      const next = { ...m, expandedHeight: Math.max(size.height, MIN_EXPANDED_HEIGHT), width: size.width, compact };
      return { memory: next, apply: compact && size.height > COMPACT_TOLERANCE ? bar(size.width) : undefined };
    }
    case "compactSet":
      return { memory: { ...m, compact: event.compact } };
    case "measured": {
      const { size } = event;
      if (!size) return { memory: m };
      const chosen = !m.compact && size.height >= MIN_EXPANDED_HEIGHT;
      return { memory: { ...m, width: size.width, expandedHeight: chosen ? size.height : m.expandedHeight, heightSettled: m.heightSettled || chosen } };
    }
    case "collapsed": {
      const { size } = event;
      const restore = m.beforeGrowth?.height;
      let expandedHeight = m.expandedHeight;
      if (restore !== undefined) expandedHeight = restore;
      else if (size && size.height >= MIN_EXPANDED_HEIGHT && size.height <= MAX_HEIGHT) expandedHeight = size.height;
      return { memory: { ...m, expandedHeight, beforeGrowth: undefined }, apply: bar(m.width) };
    }
    case "expanded": {
      if (event.height === undefined && !m.heightSettled && event.fit) {
        const height = fittedHeight(event.fit.list, event.fit.room);
        return { memory: { ...m, expandedHeight: height, heightSettled: true }, apply: list(m.width, height), keepOnScreen: true };
      }
      return { memory: m, apply: list(m.width, event.height ?? roomy(m)), keepOnScreen: true };
    }
    case "sizedFor":
      return { memory: { ...m, sizedMatchId: event.matchId } };
    case "grownFor":
      return { memory: { ...m, grownMatchId: event.matchId } };
    case "growthDropped":
      return { memory: { ...m, beforeGrowth: undefined } };
    case "summaryLeft": {
      const { size } = event;
      const changed = !m.compact && size !== undefined && Math.abs(size.height - roomy(m)) > 2;
      return { memory: m, apply: changed ? list(m.width, roomy(m)) : undefined };
    }
    case "matchSized": {
      const { stored } = event;
      const width = stored?.width ?? m.width;
      const expandedHeight = Math.max(stored?.height ?? m.expandedHeight, MIN_EXPANDED_HEIGHT);
      const wanted = stored ? stored.expanded : event.startExpanded;
      // A height still to be fitted waits in the bar until the list can be measured.
      if (wanted && event.hasContent && m.heightSettled) {
        return { memory: { ...m, width, expandedHeight, pendingExpand: false, compact: false }, apply: list(width, expandedHeight), keepOnScreen: true };
      }
      // The wish is kept only once the bar is in place, so an update meanwhile does not expand it.
      return { memory: { ...m, width, expandedHeight, compact: true }, apply: bar(width), then: { type: "pendingSet", pending: wanted } };
    }
    case "pendingSet":
      return { memory: { ...m, pendingExpand: event.pending } };
    case "summaryShown": {
      const height = m.compact ? m.expandedHeight : (event.size?.height ?? m.expandedHeight);
      if (event.fit) {
        // The window takes the summary's own height, neither more nor less.
        const wanted = fittedHeight(event.fit.list, event.fit.room);
        if (!m.compact && Math.abs(height - wanted) <= 2) return { memory: m };
        return {
          memory: { ...m, beforeGrowth: { height: m.compact ? m.expandedHeight : height, expanded: !m.compact }, compact: false },
          apply: list(m.width, wanted),
          keepOnScreen: true,
        };
      }
      if (!m.compact && height >= SUMMARY_MIN_HEIGHT) return { memory: m };
      const beforeGrowth = { height: m.compact ? m.expandedHeight : height, expanded: !m.compact };
      return {
        memory: { ...m, beforeGrowth, compact: false },
        apply: list(m.width, Math.max(height, SUMMARY_MIN_HEIGHT)),
        keepOnScreen: true,
      };
    }
    case "summaryChanged": {
      if (!m.beforeGrowth || m.compact || !event.size) return { memory: m };
      const wanted = fittedHeight(event.fit.list, event.fit.room);
      if (Math.abs(event.size.height - wanted) <= 2) return { memory: m };
      return { memory: m, apply: list(m.width, wanted), keepOnScreen: true };
    }
    case "chooserShown": {
      const { size } = event;
      if (!size || size.height >= CHOOSER_MIN_HEIGHT) return { memory: m };
      const before = m.compact ? bar(m.width) : list(m.width, size.height);
      return { memory: { ...m, beforeChooser: m.beforeChooser ?? before }, apply: list(m.width, Math.max(size.height, CHOOSER_MIN_HEIGHT)) };
    }
    case "chooserGone":
      return { memory: { ...m, beforeChooser: undefined }, apply: m.beforeChooser && { ...m.beforeChooser, width: m.width } };
    case "layerResized": {
      const { width, height } = event.size;
      const next = { ...m, width: extentOf(width, height, m.compact).width };
      if (!m.compact && height >= MIN_EXPANDED_HEIGHT) {
        next.expandedHeight = Math.min(height, MAX_HEIGHT);
        next.heightSettled = true;
      }
      return { memory: next, apply: next.compact ? bar(next.width) : list(next.width, next.expandedHeight) };
    }
  }
}
