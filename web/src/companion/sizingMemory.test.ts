import { describe, expect, it } from "vitest";
import type { OverlayGeometry } from "./overlaySizing";
import {
  fittedHeight,
  initialSizing,
  type Extent,
  savedExpanded,
  sizingStep,
  type ListFit,
  type Room,
  type SizingEvent,
  type SizingMemory,
  type SizingStep,
} from "./sizingMemory";

const memory = (over: Partial<SizingMemory> = {}): SizingMemory => ({ ...initialSizing(true), width: 260, expandedHeight: 300, ...over });
// What a step must hold: the memory fields named, and each other part named (undefined: none asked for).
type Want = Omit<Partial<SizingStep>, "memory"> & { memory?: Partial<SizingMemory> };

const stored = (over: Partial<OverlayGeometry> = {}): OverlayGeometry => ({ x: 10, y: 20, width: 240, height: 90, expanded: true, ...over });

describe("the overlay's sizing memory", () => {
  it.each<[string, SizingMemory, SizingEvent, Want]>([
    [
      "opens as the bar at the stored width, keeping the stored height (at least 120) and the wish to expand",
      memory(),
      { type: "opened", stored: stored(), size: { width: 500, height: 500 }, startExpanded: false },
      { memory: { width: 240, expandedHeight: 120, compact: true, pendingExpand: true, heightSettled: false }, apply: { width: 240, height: 34, compact: true } },
    ],
    [
      "takes the stored height as settled when it was the player's",
      memory(),
      { type: "opened", stored: stored({ height: 400 }), settled: true, startExpanded: false },
      { memory: { expandedHeight: 400, heightSettled: true } },
    ],
    [
      "opens without a stored geometry as the window is, folded into the bar when it should start collapsed",
      memory(),
      { type: "opened", size: { width: 300, height: 200 }, startExpanded: false },
      { memory: { width: 300, expandedHeight: 200, compact: true }, apply: { width: 300, height: 34, compact: true } },
    ],
    [
      "asks for nothing when a collapsed start finds the window already a bar",
      memory(),
      { type: "opened", size: { width: 300, height: 38 }, startExpanded: false },
      { memory: { compact: true, expandedHeight: 120 }, apply: undefined },
    ],
    [
      "keeps its memory when the window could not be read at start",
      memory(),
      { type: "opened", startExpanded: false },
      { memory: memory(), apply: undefined },
    ],
    [
      "takes a user's resize of the list as its height, and as settled",
      memory({ compact: false }),
      { type: "measured", size: { width: 280, height: 410 } },
      { memory: { width: 280, expandedHeight: 410, heightSettled: true } },
    ],
    [
      "takes only the width from a resize of the bar",
      memory({ compact: true }),
      { type: "measured", size: { width: 280, height: 34 } },
      { memory: { width: 280, expandedHeight: 300, heightSettled: false } },
    ],
    [
      "collapses back to the height it had before a summary grew it",
      memory({ compact: false, beforeGrowth: { height: 150, expanded: true } }),
      { type: "collapsed", size: { width: 260, height: 252 } },
      { memory: { expandedHeight: 150, beforeGrowth: undefined }, apply: { width: 260, height: 34, compact: true } },
    ],
    [
      "collapses remembering the window's height when it is one a list can have",
      memory({ compact: false }),
      { type: "collapsed", size: { width: 260, height: 500 } },
      { memory: { expandedHeight: 500 }, apply: { width: 260, height: 34, compact: true } },
    ],
    [
      "collapses keeping its height when the window's is out of range",
      memory({ compact: false }),
      { type: "collapsed", size: { width: 260, height: 1200 } },
      { memory: { expandedHeight: 300 } },
    ],
    [
      "expands to the remembered height, never under 120, and back onto the screen",
      memory({ expandedHeight: 60 }),
      { type: "expanded" },
      { apply: { width: 260, height: 120, compact: false }, keepOnScreen: true },
    ],
    [
      "fits the first expansion to the list drawn, and keeps that height from then on",
      memory({ expandedHeight: 120 }),
      { type: "expanded", fit: { list: { chrome: 100, content: 500, eightRows: 340 }, room: { top: 0, bottom: 1000 } } },
      { memory: { expandedHeight: 600, heightSettled: true }, apply: { width: 260, height: 600, compact: false }, keepOnScreen: true },
    ],
    [
      "expands a settled height as it is, whatever the list",
      memory({ heightSettled: true }),
      { type: "expanded", fit: { list: { chrome: 100, content: 500, eightRows: 340 } } },
      { memory: { expandedHeight: 300 }, apply: { width: 260, height: 300, compact: false } },
    ],
    [
      "grows a bar for the summary from its remembered height and remembers it was a bar",
      memory({ compact: true, expandedHeight: 200 }),
      { type: "summaryShown", size: { width: 260, height: 34 } },
      { memory: { compact: false, beforeGrowth: { height: 200, expanded: false } }, apply: { width: 260, height: 252, compact: false }, keepOnScreen: true },
    ],
    [
      "leaves a list tall enough for the summary as it is",
      memory({ compact: false }),
      { type: "summaryShown", size: { width: 260, height: 400 } },
      { memory: memory({ compact: false }), apply: undefined },
    ],
    [
      "sizes a tall list down to the summary's height, remembering the list's",
      memory({ compact: false, expandedHeight: 600 }),
      { type: "summaryShown", size: { width: 260, height: 600 }, fit: { list: { chrome: 80, content: 150, eightRows: 150 }, room: { top: 0, bottom: 1000 } } },
      { memory: { beforeGrowth: { height: 600, expanded: true } }, apply: { width: 260, height: 230, compact: false }, keepOnScreen: true },
    ],
    [
      "opens a bar to the summary's height, remembering it was a bar",
      memory({ compact: true, expandedHeight: 600 }),
      { type: "summaryShown", size: { width: 260, height: 34 }, fit: { list: { chrome: 80, content: 150, eightRows: 150 } } },
      { memory: { compact: false, beforeGrowth: { height: 600, expanded: false } }, apply: { width: 260, height: 230, compact: false } },
    ],
    [
      "leaves a list already of the summary's height as it is",
      memory({ compact: false }),
      { type: "summaryShown", size: { width: 260, height: 231 }, fit: { list: { chrome: 80, content: 150, eightRows: 150 } } },
      { memory: memory({ compact: false }), apply: undefined },
    ],
    [
      "follows a summary that grew while the window has its height",
      memory({ compact: false, expandedHeight: 600, beforeGrowth: { height: 600, expanded: true } }),
      { type: "summaryChanged", size: { width: 260, height: 140 }, fit: { list: { chrome: 80, content: 150, eightRows: 150 } } },
      { apply: { width: 260, height: 230, compact: false }, keepOnScreen: true },
    ],
    [
      "leaves a window the summary did not size alone when the summary changes",
      memory({ compact: false, expandedHeight: 600 }),
      { type: "summaryChanged", size: { width: 260, height: 600 }, fit: { list: { chrome: 80, content: 150, eightRows: 150 } } },
      { apply: undefined },
    ],
    [
      "grows a window the summary had shrunk back to the list's height at the next match",
      memory({ compact: false, expandedHeight: 600 }),
      { type: "summaryLeft", size: { width: 260, height: 230 } },
      { apply: { width: 260, height: 600, compact: false } },
    ],
    [
      "shrinks a window that grew for a summary back to its height at the next match",
      memory({ compact: false, expandedHeight: 150 }),
      { type: "summaryLeft", size: { width: 260, height: 252 } },
      { apply: { width: 260, height: 150, compact: false } },
    ],
    [
      "leaves a window within two pixels of its height at the next match",
      memory({ compact: false, expandedHeight: 150 }),
      { type: "summaryLeft", size: { width: 260, height: 152 } },
      { apply: undefined },
    ],
    [
      "expands a new match with the stored geometry when it was expanded and there is something to show",
      memory({ compact: true, heightSettled: true }),
      { type: "matchSized", stored: stored({ height: 330 }), startExpanded: false, hasContent: true },
      { memory: { width: 240, expandedHeight: 330, compact: false, pendingExpand: false }, apply: { width: 240, height: 330, compact: false }, keepOnScreen: true },
    ],
    [
      "starts a new match with nothing to show as the bar, and wishes to expand only once the bar is there",
      memory({ compact: false }),
      { type: "matchSized", stored: stored({ height: 330 }), startExpanded: false, hasContent: false },
      { memory: { compact: true, pendingExpand: false }, apply: { width: 240, height: 34, compact: true }, then: { type: "pendingSet", pending: true } },
    ],
    [
      "starts a new match as the bar when its height is still to be fitted, wishing to expand",
      memory({ compact: true }),
      { type: "matchSized", stored: stored({ height: 330 }), startExpanded: false, hasContent: true },
      { apply: { width: 240, height: 34, compact: true }, then: { type: "pendingSet", pending: true } },
    ],
    [
      "gives the chooser room of its own in a bar's window, on its monitor, remembering that it is a bar",
      memory({ compact: true }),
      { type: "chooserShown", size: { width: 260, height: 34 } },
      { memory: { chooserRoom: 220, compact: true }, apply: { width: 260, height: 220, compact: false }, keepOnScreen: true },
    ],
    [
      "gives the chooser room of its own in a low list's window, keeping the list's height",
      memory({ compact: false, expandedHeight: 150 }),
      { type: "chooserShown", size: { width: 260, height: 150 } },
      { memory: { chooserRoom: 220, expandedHeight: 150 }, apply: { width: 260, height: 220, compact: false } },
    ],
    [
      "gives the chooser room when the window cannot be read",
      memory({ compact: true }),
      { type: "chooserShown" },
      { memory: { chooserRoom: 220 }, apply: { width: 260, height: 220, compact: false } },
    ],
    [
      "gives a chooser whose text wraps to more lines the room it measures",
      memory({ compact: true }),
      { type: "chooserShown", size: { width: 164, height: 220 }, fit: { list: { chrome: 34, content: 255, eightRows: 255 }, room: { top: 0, bottom: 1000 } } },
      { memory: { chooserRoom: 289 }, apply: { width: 260, height: 289, compact: false }, keepOnScreen: true },
    ],
    [
      "keeps the measured room of the chooser for what is asked meanwhile",
      memory({ compact: false, chooserRoom: 289 }),
      { type: "collapsed", size: { width: 260, height: 289 } },
      { apply: { width: 260, height: 289, compact: false } },
    ],
    [
      "gives the chooser no more room than the work area holds",
      memory({ compact: true }),
      { type: "chooserShown", size: { width: 164, height: 34 }, fit: { list: { chrome: 34, content: 255, eightRows: 255 }, room: { top: 0, bottom: 250 } } },
      { memory: { chooserRoom: 250 }, apply: { width: 260, height: 250, compact: false } },
    ],
    [
      "takes no room for the chooser in a window tall enough",
      memory({ compact: false }),
      { type: "chooserShown", size: { width: 260, height: 300 } },
      { memory: { chooserRoom: 220 }, apply: undefined },
    ],
    [
      "goes back to the bar when the chooser goes from a bar",
      memory({ compact: true, chooserRoom: 220 }),
      { type: "chooserGone" },
      { memory: { chooserRoom: undefined }, apply: { width: 260, height: 34, compact: true } },
    ],
    [
      "gives a settled list its height when the chooser goes",
      memory({ compact: false, chooserRoom: 220, heightSettled: true, expandedHeight: 150 }),
      { type: "chooserGone", fit: { list: { chrome: 100, content: 500, eightRows: 340 } } },
      { memory: { chooserRoom: undefined, expandedHeight: 150 }, apply: { width: 260, height: 150, compact: false }, keepOnScreen: true },
    ],
    [
      "fits a list whose height is still to be fitted when the chooser goes, and settles it",
      memory({ compact: false, chooserRoom: 220, expandedHeight: 120 }),
      { type: "chooserGone", fit: { list: { chrome: 100, content: 472, eightRows: 340 }, room: { top: 0, bottom: 1000 } } },
      { memory: { chooserRoom: undefined, expandedHeight: 572, heightSettled: true }, apply: { width: 260, height: 572, compact: false } },
    ],
    [
      "asks for nothing when the chooser goes that never was shown",
      memory({ compact: false }),
      { type: "chooserGone" },
      { apply: undefined },
    ],
    [
      "keeps the chooser's room when the player expands under it, its height still to be fitted",
      memory({ compact: false, chooserRoom: 220, expandedHeight: 120 }),
      { type: "expanded" },
      { memory: { expandedHeight: 120, heightSettled: false }, apply: { width: 260, height: 220, compact: false } },
    ],
    [
      "keeps the chooser's room when the player collapses under it, and the list's height",
      memory({ compact: false, chooserRoom: 220, expandedHeight: 150 }),
      { type: "collapsed", size: { width: 260, height: 220 } },
      { memory: { expandedHeight: 150 }, apply: { width: 260, height: 220, compact: false } },
    ],
    [
      "takes only the width from a resize of the chooser's window",
      memory({ compact: false, chooserRoom: 220 }),
      { type: "measured", size: { width: 280, height: 240 } },
      { memory: { width: 280, expandedHeight: 300, heightSettled: false } },
    ],
    [
      "gives the summary its height in place of the chooser, remembering the list's height",
      memory({ compact: false, chooserRoom: 220, expandedHeight: 150 }),
      { type: "summaryShown", size: { width: 260, height: 220 }, fit: { list: { chrome: 80, content: 140, eightRows: 140 } } },
      { memory: { chooserRoom: undefined, beforeGrowth: { height: 150, expanded: true } }, apply: { width: 260, height: 220, compact: false } },
    ],
    [
      "opens an ended match's summary at its own height, remembering the list's and the wish to expand",
      memory({ compact: false, expandedHeight: 150 }),
      { type: "expanded", summary: { list: { chrome: 80, content: 60, eightRows: 60 } } },
      { memory: { beforeGrowth: { height: 150, expanded: true } }, apply: { width: 260, height: 140, compact: false }, keepOnScreen: true },
    ],
    [
      "holds a layer drag's width within bounds and its height under 900",
      memory({ compact: false }),
      { type: "layerResized", size: { width: 1000, height: 1000 } },
      { memory: { width: 420, expandedHeight: 900 }, apply: { width: 420, height: 900, compact: false } },
    ],
    [
      "keeps a bar's remembered height through a layer drag",
      memory({ compact: true }),
      { type: "layerResized", size: { width: 100, height: 500 } },
      { memory: { width: 164, expandedHeight: 300 }, apply: { width: 164, height: 34, compact: true } },
    ],
  ])("%s", (_name, before, event, want) => {
    const step = sizingStep(before, event);
    const { memory: wantMemory, ...rest } = want;
    if (wantMemory) expect(step.memory).toMatchObject(wantMemory);
    for (const [key, value] of Object.entries(rest)) expect(step[key as keyof SizingStep], key).toEqual(value);
  });

  // A list with 100 px around it, 700 px of rows, eight of which take 340 px.
  const tall: ListFit = { chrome: 100, content: 700, eightRows: 340 };
  it.each<[string, ListFit, Room | undefined, number]>([
    ["the whole list when the work area holds it", { chrome: 100, content: 500, eightRows: 340 }, { top: 0, bottom: 1000 }, 600],
    ["the work area's height when the list is longer", tall, { top: 32, bottom: 632 }, 600],
    ["no more than the work area when eight rows are taller", { chrome: 100, content: 700, eightRows: 500 }, { top: 40, bottom: 440 }, 400],
    ["a short list with room for the eight rows it does not have yet", { chrome: 90, content: 20, eightRows: 336 }, { top: 0, bottom: 1000 }, 426],
    ["no more than 900 on a tall screen", { chrome: 100, content: 1200, eightRows: 340 }, { top: 0, bottom: 2160 }, 900],
    ["only within the bounds without a work area", tall, undefined, 800],
    ["never under 120", { chrome: 60, content: 10, eightRows: 10 }, { top: 0, bottom: 1000 }, 120],
    ["whole pixels, rounded up", { chrome: 100.4, content: 200.2, eightRows: 200.2 }, undefined, 301],
  ])("fits %s", (_name, list, room, want) => {
    expect(fittedHeight(list, room)).toBe(want);
  });

  // The chooser grew a bar to 220; then, before it went, something else sized the window (or not).
  it.each<[string, SizingEvent[], Extent | undefined]>([
    ["the bar again when the chooser is answered during the match", [], { width: 260, height: 34, compact: true }],
    [
      "the summary's height when the match ended unanswered",
      [{ type: "summaryShown", size: { width: 260, height: 220 }, fit: { list: { chrome: 80, content: 129, eightRows: 129 } } }],
      undefined,
    ],
    // The list was not drawn to be measured: the remembered height until it is.
    ["the list the player expanded meanwhile", [{ type: "compactSet", compact: false }, { type: "expanded" }], { width: 260, height: 300, compact: false }],
    // The page still draws the bar: its window goes back to one, at the width the player chose.
    ["the bar after the player resized the chooser's window", [{ type: "measured", size: { width: 280, height: 400 } }], { width: 280, height: 34, compact: true }],
  ])("leaves the chooser's window with %s", (_name, between, want) => {
    let m = memory({ compact: true });
    m = sizingStep(m, { type: "chooserShown", size: { width: 260, height: 34 } }).memory;
    for (const event of between) m = sizingStep(m, event).memory;
    expect(sizingStep(m, { type: "chooserGone" }).apply).toEqual(want);
  });

  it("leaves the memory it was given as it was", () => {
    const before = memory({ compact: false });
    const copy = structuredClone(before);
    sizingStep(before, { type: "layerResized", size: { width: 300, height: 500 } });
    sizingStep(before, { type: "collapsed", size: { width: 300, height: 500 } });
    expect(before).toEqual(copy);
  });

  it("stores the state before a summary's growth as the expanded flag while the growth lasts", () => {
    expect(savedExpanded(memory({ compact: false, beforeGrowth: { height: 150, expanded: false } }))).toBe(false);
    expect(savedExpanded(memory({ compact: true }))).toBe(false);
    expect(savedExpanded(memory({ compact: false }))).toBe(true);
  });
});
