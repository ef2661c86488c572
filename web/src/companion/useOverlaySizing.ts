// The overlay window's size over the life of the page: the stored geometry at start, the user's
// resizes and toggles, a new match, the summary's growth and the window-mode chooser. The decisions are
// `sizingStep`'s; this hook reads the window, keeps the memory and applies the extents. A short guard
// after the page's own change keeps the resize it causes from being taken for the user's.
import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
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
  readStoredGeometry,
  RESIZE_SAVE_DELAY_MS,
  saveOverlayGeometry,
} from "./overlaySizing";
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

export function useOverlaySizing({ prefs, reread, liveShown, updates, chooser }: OverlaySizingInput): OverlaySizing {
  const desktop = inDesktopShell();
  const [compact, setCompactState] = useState(() => !prefs.startExpanded);
  const memory = useRef(initialSizing(prefs.startExpanded));
  const guardState = useRef<{ on: boolean; timer?: ReturnType<typeof setTimeout> }>({ on: false });
  const barSaver = useRef<ReturnType<typeof createMoveSaver> | undefined>(undefined);
  const prefsRef = useRef<OverlayPrefs>(prefs);
  prefsRef.current = prefs;

  const step = useCallback((event: SizingEvent): SizingStep => {
    const next = sizingStep(memory.current, event);
    const compactBefore = memory.current.compact;
    memory.current = next.memory;
    if (next.memory.compact !== compactBefore || event.type === "compactSet") setCompactState(next.memory.compact);
    return next;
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
  const setCompact = useCallback((value: boolean) => void step({ type: "compactSet", compact: value }), [step]);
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
    void (async () => {
      const [stored, size] = await Promise.all([readStoredGeometry(), currentSize()]);
      if (!alive) return;
      await perform(step({ type: "opened", stored, size, startExpanded: prefsRef.current.startExpanded }));
    })();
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
  }, [desktop, step, perform, save]);

  const setExpanded = useCallback(
    async (expanded: boolean, remember: boolean, height?: number) => {
      if (expanded === !memory.current.compact && height === undefined) return;
      if (remember) {
        writeOverlayPrefs({ overlayStartExpanded: expanded });
        reread();
      }
      setCompact(!expanded);
      if (!inDesktopShell()) return;
      guard(GUARD_MS);
      if (!expanded) await perform(step({ type: "collapsed", size: await currentSize() }));
      else await perform(step({ type: "expanded", height }));
      if (remember) await saveOverlayGeometry(memory.current.expandedHeight, savedExpanded(memory.current));
    },
    [guard, reread, setCompact, step, perform],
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
    void (async () => {
      if (memory.current.beforeGrowth) {
        step({ type: "growthDropped" });
        const shrink = step({ type: "grownShrunk", size: await currentSize() });
        if (shrink.apply) {
          guard(GUARD_MS);
          await perform(shrink);
        }
      }
      const stored = await readStoredGeometry();
      const sized = step({ type: "matchSized", stored, startExpanded: prefsRef.current.startExpanded, hasContent: liveHasContent(liveShown) });
      guard(GUARD_MS);
      await perform(sized);
    })();
  }, [liveShown, guard, setCompact, step, perform]);

  // A wished-for expansion waits for the first update with something to show.
  useEffect(() => {
    if (memory.current.pendingExpand && liveHasContent(liveShown)) {
      step({ type: "pendingSet", pending: false });
      void setExpanded(true, true);
    }
  }, [liveShown, updates, setExpanded, step]);

  // Post-match growth: room for the summary, for this match only.
  useEffect(() => {
    if (!liveShown || liveShown.phase !== "ended" || !prefs.postMatch) return;
    if (memory.current.grownMatchId === liveShown.matchId) return;
    step({ type: "grownFor", matchId: liveShown.matchId });
    if (!inDesktopShell()) {
      setCompact(false);
      return;
    }
    void (async () => {
      const grow = step({ type: "summaryShown", size: await currentSize() });
      if (!grow.apply) return;
      guard(GROWTH_GUARD_MS);
      await perform(grow);
    })();
  }, [liveShown, prefs.postMatch, guard, setCompact, step, perform]);

  // The chooser needs room of its own, and gives it back when it goes.
  useEffect(() => {
    if (!chooser || !inDesktopShell()) return;
    void (async () => {
      const room = step({ type: "chooserShown", size: await currentSize() });
      if (!room.apply) return;
      guard(GUARD_MS);
      await perform(room);
    })();
  }, [chooser, guard, step, perform]);
  const chooserWasShown = useRef(false);
  useEffect(() => {
    if (chooser) chooserWasShown.current = true;
    else if (chooserWasShown.current && inDesktopShell()) {
      chooserWasShown.current = false;
      guard(GUARD_MS);
      void perform(step({ type: "chooserGone" }));
    }
  }, [chooser, guard, step, perform]);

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
