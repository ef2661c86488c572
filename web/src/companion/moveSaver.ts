// Saving a window's place after the user dragged it through a drag region. Only moves while such a
// drag runs count: the drag ends at pointer-up, pointer-cancel, when the window loses the focus and
// when its snap runs (a native move drag may swallow the pointer-up), so a later re-placement by the
// native side is never stored as the user's.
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
  let timer: ReturnType<typeof setTimeout> | undefined;
  const run = () => {
    timer = undefined;
    active = false;
    snap();
  };
  const restart = (ms: number) => {
    if (timer !== undefined) clearTimeout(timer);
    timer = setTimeout(run, ms);
  };
  const offMoved = listenNative("mlg://moved", () => {
    if (active) restart(delays.move);
  });
  const onUp = () => {
    if (!active) return;
    active = false;
    restart(delays.up);
  };
  const onBlur = () => {
    active = false;
  };
  const offFocus = listenNative("mlg://focus", (focused) => {
    if (focused === false) onBlur();
  });
  window.addEventListener("pointerup", onUp);
  window.addEventListener("pointercancel", onUp);
  window.addEventListener("blur", onBlur);
  return {
    begin() {
      active = true;
    },
    dragging: () => active,
    release() {
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
      active = false;
      offMoved();
      offFocus();
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("pointercancel", onUp);
      window.removeEventListener("blur", onBlur);
    },
  };
}
