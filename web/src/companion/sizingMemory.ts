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
  // The height the window-mode chooser needs while it is on screen (none while it is not): 220, or
  // more when its text wraps to more lines (a narrow window, a longer language). The page draws the
  // chooser in place of the list, bar or not, so the window keeps that room whatever is asked of it
  // meanwhile, and a height read from the window is the chooser's, never the list's. When it goes the
  // window takes what the page shows from then on, as if the chooser had never been there.
  chooserRoom?: number;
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
  // that fits the list as measured (`fit`, in the room the window has). What opens in an ended match
  // is its summary, drawn measuring `summary`: the window takes the summary's own height.
  | { type: "expanded"; height?: number; fit?: Fit; summary?: Fit }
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
  | { type: "summaryShown"; size?: Size; fit?: Fit }
  // What the summary shows changed while the window has its height: it follows the summary's.
  | { type: "summaryChanged"; size?: Size; fit: Fit }
  // The window-mode chooser is drawn, with the window at `size` (when read), measuring `fit` (when it
  // could be measured).
  | { type: "chooserShown"; size?: Size; fit?: Fit }
  // The chooser went, leaving the list drawn measuring `fit` (when the page is expanded and could
  // measure it).
  | { type: "chooserGone"; fit?: Fit }
  // A drag of a layer's edge reached `size`.
  | { type: "layerResized"; size: Size };

// What the page has drawn measured, in the room the window has.
export interface Fit {
  list: ListFit;
  room?: Room;
}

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

// Whether the window shows the list: a height read from it is then the list's.
const showsList = (memory: SizingMemory) => !memory.compact && memory.chooserRoom === undefined;
// The extent a window showing the chooser, which needs `room`, takes in place of `extent`: the
// chooser is drawn in place of the bar or the list, so it keeps a list's height above its room and
// never is a bar.
const withChooser = (extent: Extent, room: number): Extent => ({
  width: extent.width,
  height: Math.max(extent.compact ? 0 : extent.height, room),
  compact: false,
});

// The memory after `event`, and what to do to the window. Whatever an event decides, a window that
// shows the chooser keeps the chooser's room, inside its monitor as every expansion.
export function sizingStep(memory: SizingMemory, event: SizingEvent): SizingStep {
  const next = decide(memory, event);
  const room = next.memory.chooserRoom;
  if (room !== undefined && next.apply) return { ...next, apply: withChooser(next.apply, room), keepOnScreen: true };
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
      const chosen = showsList(m) && size.height >= MIN_EXPANDED_HEIGHT;
      return { memory: { ...m, width: size.width, expandedHeight: chosen ? size.height : m.expandedHeight, heightSettled: m.heightSettled || chosen } };
    }
    case "collapsed": {
      const { size } = event;
      const restore = m.beforeGrowth?.height;
      let expandedHeight = m.expandedHeight;
      if (restore !== undefined) expandedHeight = restore;
      else if (showsList(m) && size && size.height >= MIN_EXPANDED_HEIGHT && size.height <= MAX_HEIGHT) expandedHeight = size.height;
      return { memory: { ...m, expandedHeight, beforeGrowth: undefined }, apply: bar(m.width) };
    }
    case "expanded": {
      if (event.summary) {
        // The summary is for this match only: the list's height and the wish to expand are what the
        // next collapse or match goes back to.
        const height = fittedHeight(event.summary.list, event.summary.room);
        const beforeGrowth = m.beforeGrowth ?? { height: m.expandedHeight, expanded: true };
        return { memory: { ...m, beforeGrowth: { ...beforeGrowth, expanded: true } }, apply: list(m.width, height), keepOnScreen: true };
      }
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
      // The chooser asks only while the match plays: the summary takes its place. A window that showed
      // the list is already at a height the summary may keep, and that height is the list's; one that
      // showed the chooser or the bar always takes the summary's, and the list keeps its own.
      const fromList = showsList(m);
      const height = fromList ? (event.size?.height ?? m.expandedHeight) : m.expandedHeight;
      const next = { ...m, chooserRoom: undefined };
      const grown = { ...next, beforeGrowth: { height, expanded: !m.compact }, compact: false };
      if (event.fit) {
        // The window takes the summary's own height, neither more nor less.
        const wanted = fittedHeight(event.fit.list, event.fit.room);
        if (fromList && Math.abs(height - wanted) <= 2) return { memory: next };
        return { memory: grown, apply: list(m.width, wanted), keepOnScreen: true };
      }
      if (fromList && height >= SUMMARY_MIN_HEIGHT) return { memory: next };
      const now = m.compact ? m.expandedHeight : (event.size?.height ?? m.expandedHeight);
      return { memory: grown, apply: list(m.width, Math.max(now, SUMMARY_MIN_HEIGHT)), keepOnScreen: true };
    }
    case "summaryChanged": {
      if (!m.beforeGrowth || m.compact || !event.size) return { memory: m };
      const wanted = fittedHeight(event.fit.list, event.fit.room);
      if (Math.abs(event.size.height - wanted) <= 2) return { memory: m };
      return { memory: m, apply: list(m.width, wanted), keepOnScreen: true };
    }
    case "chooserShown": {
      const measured = event.fit ? fittedHeight(event.fit.list, event.fit.room) : (m.chooserRoom ?? 0);
      const room = Math.max(measured, CHOOSER_MIN_HEIGHT);
      const next = { ...m, chooserRoom: room };
      if (event.size && event.size.height >= room) return { memory: next };
      return { memory: next, apply: list(m.width, Math.max(event.size?.height ?? 0, room)) };
    }
    case "chooserGone": {
      if (m.chooserRoom === undefined) return { memory: m };
      const next = { ...m, chooserRoom: undefined };
      // What the chooser covered is drawn now, and the window takes its extent: the bar, or the list as
      // an expansion opens it (fitted to the list when no height is settled yet).
      // (Always asked for: a window read just after a change may still report its old size.)
      return next.compact ? { memory: next, apply: bar(m.width) } : decide(next, { type: "expanded", fit: event.fit });
    }
    case "layerResized": {
      const { width, height } = event.size;
      const next = { ...m, width: extentOf(width, height, m.compact).width };
      if (showsList(m) && height >= MIN_EXPANDED_HEIGHT) {
        next.expandedHeight = Math.min(height, MAX_HEIGHT);
        next.heightSettled = true;
      }
      return { memory: next, apply: next.compact ? bar(next.width) : list(next.width, next.expandedHeight) };
    }
  }
}
