// The element whose scrolling moves a given element: in the main window the content area, which
// scrolls while the sidebar and the top bar stay put. Null when only the document itself scrolls.
export function scrollerOf(el: Element): Element | null {
  const view = el.ownerDocument.defaultView;
  if (!view) return null;
  for (let at = el.parentElement; at && at !== el.ownerDocument.documentElement && at !== el.ownerDocument.body; at = at.parentElement) {
    const overflow = view.getComputedStyle(at).overflowY;
    if (overflow === "auto" || overflow === "scroll" || overflow === "overlay") return at;
  }
  return null;
}
