// The layers that float over the main window (the palette, the themes picker, the tour) share one
// Escape: it closes only the layer opened last, so closing the palette leaves the tour under it open.
// The topmost layer also keeps the keyboard focus inside itself until it closes.
import { useEffect, useRef, type RefObject } from "react";

interface Layer {
  close(): void;
  root: RefObject<HTMLElement | null>;
}

const stack: Layer[] = [];

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)];
}

const top = (): Layer | undefined => stack[stack.length - 1];

function onKeyDown(event: KeyboardEvent): void {
  const layer = top();
  if (!layer) return;
  if (event.key === "Escape") {
    event.preventDefault();
    event.stopPropagation();
    layer.close();
    return;
  }
  const root = layer.root.current;
  if (event.key !== "Tab" || !root) return;
  const items = focusables(root);
  const active = document.activeElement;
  if (items.length === 0) {
    event.preventDefault();
    return;
  }
  const first = items[0]!;
  const last = items[items.length - 1]!;
  if (event.shiftKey && (active === first || !root.contains(active))) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (active === last || !root.contains(active))) {
    event.preventDefault();
    first.focus();
  }
}

// Focus that lands outside the topmost layer (a script, a click on something that does not close it)
// is brought back in.
function onFocusIn(event: FocusEvent): void {
  const root = top()?.root.current;
  const target = event.target as Node | null;
  if (!root || !target || root.contains(target)) return;
  (focusables(root)[0] ?? root).focus();
}

function push(layer: Layer): void {
  if (stack.length === 0) {
    window.addEventListener("keydown", onKeyDown, true);
    document.addEventListener("focusin", onFocusIn);
  }
  stack.push(layer);
}

function remove(layer: Layer): void {
  const at = stack.indexOf(layer);
  if (at >= 0) stack.splice(at, 1);
  if (stack.length === 0) {
    window.removeEventListener("keydown", onKeyDown, true);
    document.removeEventListener("focusin", onFocusIn);
  }
}

// While `isOpen` the element of `root` is a layer: Escape, when it is the topmost one, calls `close`,
// and Tab cycles within it.
export function useLayer(isOpen: boolean, close: () => void, root: RefObject<HTMLElement | null>): void {
  const latest = useRef(close);
  latest.current = close;
  useEffect(() => {
    if (!isOpen) return;
    const layer: Layer = { close: () => latest.current(), root };
    push(layer);
    return () => remove(layer);
  }, [isOpen, root]);
}
