// Whether an element has come near the view yet. Once it has, it stays seen: a gallery lays out and
// loads each part of its grid the first time it scrolls near, and keeps it.
import { useEffect, useState, type RefObject } from "react";
import { scrollerOf } from "../../shared/scroller";

// How far outside the view an element already counts as near.
export const NEAR_VIEW_MARGIN = "600px 0px";

export function useSeen(ref: RefObject<Element | null>, initially = false): boolean {
  const [seen, setSeen] = useState(initially);
  useEffect(() => {
    if (seen) return;
    const el = ref.current;
    if (!el) return;
    if (typeof IntersectionObserver === "undefined") {
      setSeen(true);
      return;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) {
          setSeen(true);
          observer.disconnect();
        }
      },
      // The margin only widens the root's own box: with the viewport as root, the scrolling content
      // area would clip it away and a block would count as near only once it is in view.
      { root: scrollerOf(el), rootMargin: NEAR_VIEW_MARGIN },
    );
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref, seen]);
  return seen;
}
