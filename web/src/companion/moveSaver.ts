// Saving a window's place after the user dragged it through a drag region. Only moves while such a
// drag runs count. A native move drag takes the pointer and the focus: the window blurs when the move
// begins and gets the focus back when it ends, and the pointer-up may never reach the page. So the
// drag ends at pointer-up, pointer-cancel, when the focus comes back after it was lost, or when its
// snap runs; the window's own move notification that trails the end still counts until the snap. A
// later re-placement by the native side is never stored as the user's.
import { listenNative } from "../bridge/events";

export const MOVE_SAVE_DELAY_MS = 140;
export const UP_SAVE_DELAY_MS = 80;

export interface MoveSaver {
  // A drag through a drag region began.
  begin(): void;
  // True while a drag runs.
  dragging(): boolean;
  release(): void;
}

// Runs `snap` 140 ms after the last move notification of a drag and 80 ms after its pointer-up.
export function createMoveSaver(snap: () => void, delays = { move: MOVE_SAVE_DELAY_MS, up: UP_SAVE_DELAY_MS }): MoveSaver {
  let active = false;
  // The drag ended and its snap is pending: the trailing move notification still counts.
  let settling = false;
  let focusLost = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const run = () => {
    timer = undefined;
    active = false;
    settling = false;
    focusLost = false;
    snap();
  };
  const restart = (ms: number) => {
    if (timer !== undefined) clearTimeout(timer);
    timer = setTimeout(run, ms);
  };
  const offMoved = listenNative("mlg://moved", () => {
    if (active || settling) restart(delays.move);
  });
  const end = () => {
    if (!active) return;
    active = false;
    settling = true;
    restart(delays.up);
  };
  const onBlur = () => {
    if (active) focusLost = true;
  };
  const onFocus = () => {
    if (active && focusLost) end();
  };
  const offFocus = listenNative("mlg://focus", (focused) => {
    if (focused === false) onBlur();
    else if (focused === true) onFocus();
  });
  window.addEventListener("pointerup", end);
  window.addEventListener("pointercancel", end);
  window.addEventListener("blur", onBlur);
  window.addEventListener("focus", onFocus);
  return {
    begin() {
      active = true;
      focusLost = false;
    },
    dragging: () => active,
    release() {
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
      active = false;
      settling = false;
      offMoved();
      offFocus();
      window.removeEventListener("pointerup", end);
      window.removeEventListener("pointercancel", end);
      window.removeEventListener("blur", onBlur);
      window.removeEventListener("focus", onFocus);
    },
  };
}
