// The overlay window's size over the life of the page: the stored geometry at start, the user's
// resizes and toggles, a new match, the first expansion fitted to the list, the summary's own height
// and the window-mode chooser. The decisions are `sizingStep`'s; this hook reads the window (and
// measures the page), keeps the memory and applies the extents, one change at a time. A short guard
// after the page's own change keeps the resize it causes from being taken for the user's.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type RefObject } from "react";
import { listenNative } from "../bridge/events";
import { inDesktopShell } from "../bridge/native";
import { startWindowResize } from "../bridge/window";
import { startLayerResize } from "./layerDrag";
import { liveHasContent } from "./overlayModel";
import { writeOverlayPrefs, type OverlayPrefs } from "./overlayPrefs";
import {
  applyExtent,
  currentSize,
  GROWTH_GUARD_MS,
  GUARD_MS,
  keepOnScreen,
  overlaySnapAndSave,
  readHeightSettled,
  readRoom,
  readStoredGeometry,
  RESIZE_SAVE_DELAY_MS,
  saveOverlayGeometry,
  storeHeightSettled,
} from "./overlaySizing";
import { measureChooserFit, measureListFit, measureSummaryFit } from "./listFit";
import { createMoveSaver } from "./moveSaver";
import type { LiveMatch } from "./liveMatch";
import { initialSizing, savedExpanded, sizingStep, type SizingEvent, type SizingStep } from "./sizingMemory";

export interface OverlaySizingInput {
  prefs: OverlayPrefs;
  reread: () => void;
  // The live match while it plays or has ended.
  liveShown: LiveMatch | undefined;
  // Changes with every applied live update.
  updates: number;
  chooser: boolean;
  // The post-match summary drawn (a new one when what it shows changed), if any.
  summary: unknown;
  // The page's outermost element, measured for the first expansion and the summary.
  shell: RefObject<HTMLElement | null>;
}

export interface OverlaySizing {
  compact: boolean;
  // The window is too narrow for the land chance's label.
  narrow: boolean;
  // Expands or collapses; `remember` stores it as the start state and saves the geometry (the user's
  // toggle), the page's own changes do neither.
  setExpanded: (expanded: boolean, remember: boolean, height?: number) => Promise<void>;
  // Starts a resize from an edge of the window ("East", "SouthEast", ...).
  onResizeHandle: (edge: string) => (event: ReactMouseEvent) => void;
  // A pointer went down on the bar's drag region: the move that follows is snapped and saved.
  onBarDragStart: () => void;
}

export function useOverlaySizing({ prefs, reread, liveShown, updates, chooser, summary, shell }: OverlaySizingInput): OverlaySizing {
  const desktop = inDesktopShell();
  const [compact, setCompactState] = useState(() => !prefs.startExpanded);
  const memory = useRef(initialSizing(prefs.startExpanded));
  const guardState = useRef<{ on: boolean; timer?: ReturnType<typeof setTimeout> }>({ on: false });
  const barSaver = useRef<ReturnType<typeof createMoveSaver> | undefined>(undefined);
  const prefsRef = useRef<OverlayPrefs>(prefs);
  prefsRef.current = prefs;

  const step = useCallback((event: SizingEvent): SizingStep => {
    const next = sizingStep(memory.current, event);
    const before = memory.current;
    memory.current = next.memory;
    if (next.memory.compact !== before.compact || event.type === "compactSet") setCompactState(next.memory.compact);
    if (next.memory.heightSettled && !before.heightSettled) storeHeightSettled();
    return next;
  }, []);

  // Resolves once the page has drawn its expanded state (the list or the summary), which can then be
  // measured while the window may still be the bar. A collapse asked for meanwhile ends the wait too
  // (the caller then finds nothing to measure).
  const drawnCompact = useRef(compact);
  const waitingForDrawing = useRef<(() => void)[]>([]);
  const endWaits = useCallback(() => {
    for (const resolve of waitingForDrawing.current.splice(0)) resolve();
  }, []);
  useLayoutEffect(() => {
    drawnCompact.current = compact;
    if (!compact) endWaits();
  }, [compact, endWaits]);
  const expandedDrawn = useCallback(
    () => (drawnCompact.current ? new Promise<void>((resolve) => waitingForDrawing.current.push(resolve)) : Promise.resolve()),
    [],
  );
  // The page's changes of size take turns: each reads the window and applies its extent before the
  // next begins, so a later one never works from a size an earlier one is about to change.
  const turns = useRef<Promise<void>>(Promise.resolve());
  const inTurn = useCallback((task: () => Promise<void>): Promise<void> => {
    const run = turns.current.then(task).catch(() => undefined);
    turns.current = run;
    return run;
  }, []);
  // Applies what a step asks for, then its follow-up.
  const perform = useCallback(
    async (next: SizingStep): Promise<void> => {
      if (next.apply) await applyExtent(next.apply.width, next.apply.height, next.apply.compact);
      if (next.keepOnScreen) await keepOnScreen();
      if (next.then) step(next.then);
    },
    [step],
  );
  const setCompact = useCallback(
    (value: boolean) => {
      step({ type: "compactSet", compact: value });
      if (value) endWaits();
    },
    [step, endWaits],
  );
  const guard = useCallback((ms: number) => {
    const g = guardState.current;
    g.on = true;
    if (g.timer !== undefined) clearTimeout(g.timer);
    g.timer = setTimeout(() => {
      g.on = false;
      g.timer = undefined;
    }, ms);
  }, []);
  const save = useCallback(() => void saveOverlayGeometry(memory.current.expandedHeight, savedExpanded(memory.current)), []);

  // Start-up sizing and the window's own notifications.
  useEffect(() => {
    if (!desktop) return;
    let alive = true;
    void inTurn(async () => {
      const [stored, size] = await Promise.all([readStoredGeometry(), currentSize()]);
      if (!alive) return;
      await perform(step({ type: "opened", stored, settled: readHeightSettled(), size, startExpanded: prefsRef.current.startExpanded }));
    });
    const saver = createMoveSaver(() => void overlaySnapAndSave(memory.current.expandedHeight, savedExpanded(memory.current)));
    barSaver.current = saver;
    let resizeTimer: ReturnType<typeof setTimeout> | undefined;
    const offResized = listenNative("mlg://resized", () => {
      if (guardState.current.on) return;
      if (resizeTimer !== undefined) clearTimeout(resizeTimer);
      resizeTimer = setTimeout(() => {
        resizeTimer = undefined;
        void currentSize().then((size) => {
          if (!size) return;
          step({ type: "measured", size });
          save();
        });
      }, RESIZE_SAVE_DELAY_MS);
    });
    return () => {
      alive = false;
      saver.release();
      barSaver.current = undefined;
      offResized();
      if (resizeTimer !== undefined) clearTimeout(resizeTimer);
      const g = guardState.current;
      if (g.timer !== undefined) clearTimeout(g.timer);
    };
  }, [desktop, step, perform, save, inTurn]);

  // The state flips at once; the window follows in its turn (`resize`).
  const wish = useCallback(
    (expanded: boolean, remember: boolean, height?: number): boolean => {
      if (expanded === !memory.current.compact && height === undefined) return false;
      if (remember) {
        writeOverlayPrefs({ overlayStartExpanded: expanded });
        reread();
      }
      setCompact(!expanded);
      return true;
    },
    [reread, setCompact],
  );
  const resize = useCallback(
    async (expanded: boolean, remember: boolean, height?: number) => {
      guard(GUARD_MS);
      if (!expanded) await perform(step({ type: "collapsed", size: await currentSize() }));
      else if (height === undefined) {
        // The window fits what has just been drawn: an ended match's summary, or the list at its first
        // expansion. (The chooser, drawn in place of both, keeps its own room.) A collapse that came
        // before this turn leaves nothing to wait for: its own wake-up has passed already.
        if (memory.current.compact) return;
        await expandedDrawn();
        if (memory.current.compact) return;
        const summary = measureSummaryFit(shell.current);
        const list = summary || memory.current.heightSettled ? undefined : measureListFit(shell.current);
        const room = summary || list ? await readRoom() : undefined;
        await perform(step({ type: "expanded", fit: list && { list, room }, summary: summary && { list: summary, room } }));
      } else await perform(step({ type: "expanded", height }));
      if (remember) await saveOverlayGeometry(memory.current.expandedHeight, savedExpanded(memory.current));
    },
    [guard, step, perform, expandedDrawn, shell],
  );
  const setExpanded = useCallback(
    async (expanded: boolean, remember: boolean, height?: number) => {
      if (!wish(expanded, remember, height) || !inDesktopShell()) return;
      await inTurn(() => resize(expanded, remember, height));
    },
    [wish, resize, inTurn],
  );

  // A new match: the stored or wished-for size.
  useEffect(() => {
    if (!liveShown || liveShown.phase !== "playing") return;
    if (memory.current.sizedMatchId === liveShown.matchId) return;
    step({ type: "sizedFor", matchId: liveShown.matchId });
    if (!inDesktopShell()) {
      setCompact(!prefsRef.current.startExpanded);
      return;
    }
    void inTurn(async () => {
      if (memory.current.beforeGrowth) {
        step({ type: "growthDropped" });
        const back = step({ type: "summaryLeft", size: await currentSize() });
        if (back.apply) {
          guard(GUARD_MS);
          await perform(back);
        }
      }
      const stored = await readStoredGeometry();
      const sized = step({ type: "matchSized", stored, startExpanded: prefsRef.current.startExpanded, hasContent: liveHasContent(liveShown) });
      guard(GUARD_MS);
      await perform(sized);
      // An expansion that waited only for its height to be fitted happens now.
      if (memory.current.pendingExpand && liveHasContent(liveShown)) {
        step({ type: "pendingSet", pending: false });
        if (wish(true, true)) await resize(true, true);
      }
    });
  }, [liveShown, guard, setCompact, step, perform, wish, resize, inTurn]);

  // A wished-for expansion waits for the first update with something to show.
  useEffect(() => {
    if (memory.current.pendingExpand && liveHasContent(liveShown)) {
      step({ type: "pendingSet", pending: false });
      void setExpanded(true, true);
    }
  }, [liveShown, updates, setExpanded, step]);

  // After a match the window takes the summary's height, for this match only.
  useEffect(() => {
    if (!liveShown || liveShown.phase !== "ended" || !prefs.postMatch) return;
    if (memory.current.grownMatchId === liveShown.matchId) return;
    step({ type: "grownFor", matchId: liveShown.matchId });
    if (!inDesktopShell()) {
      setCompact(false);
      return;
    }
    void inTurn(async () => {
      // A bar draws the summary first (the memory keeps that it was a bar), to measure it.
      setCompactState(false);
      await expandedDrawn();
      const list = measureSummaryFit(shell.current);
      const room = list ? await readRoom() : undefined;
      const grow = step({ type: "summaryShown", size: await currentSize(), fit: list ? { list, room } : undefined });
      if (!grow.apply) return;
      guard(GROWTH_GUARD_MS);
      await perform(grow);
    });
  }, [liveShown, prefs.postMatch, guard, setCompact, step, perform, inTurn, expandedDrawn, shell]);

  // The summary grows once the history with this match has arrived: the window follows it.
  useEffect(() => {
    if (!summary || !inDesktopShell() || !liveShown || memory.current.grownMatchId !== liveShown.matchId) return;
    void inTurn(async () => {
      const list = measureSummaryFit(shell.current);
      if (!list) return;
      const room = await readRoom();
      const next = step({ type: "summaryChanged", size: await currentSize(), fit: { list, room } });
      if (!next.apply) return;
      guard(GROWTH_GUARD_MS);
      await perform(next);
    });
  }, [summary, liveShown, guard, step, perform, inTurn, shell]);

  // The chooser needs room of its own; when it goes, the window takes what the page shows in its place
  // (nothing when that is the summary of a match that ended with the question unanswered, which has
  // taken its own height). The memory knows of the chooser at once, so that whatever a change still
  // waiting for its turn asks of the window keeps the chooser's room; the room itself is made in its
  // turn, after what the new match asked for. A chooser already answered takes no room.
  const chooserUp = useRef(chooser);
  chooserUp.current = chooser;
  useEffect(() => {
    if (!chooser || !inDesktopShell()) return;
    const drawn = measureChooserFit(shell.current);
    step({ type: "chooserShown", fit: drawn && { list: drawn } });
    void inTurn(async () => {
      if (!chooserUp.current) return;
      // Measured again in the room the window has, at the width it has now.
      const list = measureChooserFit(shell.current);
      const fit = list && { list, room: await readRoom() };
      const room = step({ type: "chooserShown", size: await currentSize(), fit });
      if (!room.apply) return;
      guard(GUARD_MS);
      await perform(room);
    });
  }, [chooser, guard, step, perform, inTurn, shell]);
  const chooserWasShown = useRef(false);
  useEffect(() => {
    if (chooser) chooserWasShown.current = true;
    else if (chooserWasShown.current && inDesktopShell()) {
      chooserWasShown.current = false;
      void inTurn(async () => {
        const settled = memory.current.heightSettled;
        const list = memory.current.compact ? undefined : measureListFit(shell.current);
        const room = list ? await readRoom() : undefined;
        const back = step({ type: "chooserGone", fit: list && { list, room } });
        if (!back.apply) return;
        guard(GUARD_MS);
        await perform(back);
        // A list fitted only now gives the stored geometry its height, as a first expansion does.
        if (memory.current.heightSettled && !settled) save();
      });
    }
  }, [chooser, guard, step, perform, inTurn, save, shell]);

  const onResizeHandle = (edge: string) => (event: ReactMouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const started = startLayerResize({
      edge,
      event,
      apply: (size) => void perform(step({ type: "layerResized", size })),
      onEnd: save,
    });
    if (started) return;
    void startWindowResize(edge);
    setTimeout(() => {
      void currentSize().then((size) => {
        if (!size) return;
        step({ type: "measured", size });
        save();
      });
    }, GUARD_MS);
  };

  return {
    compact,
    narrow: memory.current.width < 200,
    setExpanded,
    onResizeHandle,
    onBarDragStart: () => barSaver.current?.begin(),
  };
}
