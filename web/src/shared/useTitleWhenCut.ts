// A tooltip with the whole text on an element whose text its box cuts (an ellipsis, or lines clamped
// away), and none on one that shows all of it: a tooltip that repeats a name already in full view is
// noise. Looked at again whenever the box changes size and once the page's fonts have loaded.
import { useCallback, useRef } from "react";

// Whether the element's content runs past its box, by more than rounding.
export function isCut(el: HTMLElement): boolean {
  return el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1;
}

export function useTitleWhenCut<T extends HTMLElement>(text: string): (el: T | null) => void {
  const watch = useRef<{ el: T; observer: ResizeObserver | null } | null>(null);
  return useCallback(
    (el: T | null) => {
      watch.current?.observer?.disconnect();
      watch.current = null;
      if (!el) return;
      const check = () => {
        if (isCut(el)) el.title = text;
        else el.removeAttribute("title");
      };
      check();
      const observer = typeof ResizeObserver === "function" ? new ResizeObserver(check) : null;
      observer?.observe(el);
      watch.current = { el, observer };
      void document.fonts?.ready.then(() => {
        if (watch.current?.el === el) check();
      });
    },
    [text],
  );
}
