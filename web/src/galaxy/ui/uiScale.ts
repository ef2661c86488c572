// The interface grows and shrinks with the window where the browser zooms elements: 1600 × 950 is
// scale 1, between 0.85 and 1.25. The scale and its inverse are published as custom properties, and a
// change re-announces a resize so the scene measures the panels again.

export const uiScale = (width: number, height: number): number => Math.min(1.25, Math.max(0.85, Math.min(width / 1600, height / 950)));

export function keepUiScaled(root: HTMLElement): { scale(): number; stop(): void } {
  const win = root.ownerDocument.defaultView!;
  const zooms = typeof CSS !== "undefined" && typeof CSS.supports === "function" && CSS.supports("zoom", "1");
  let scale = 1;
  let announcing = false;
  const apply = () => {
    if (announcing) return;
    const next = zooms ? uiScale(win.innerWidth, win.innerHeight) : 1;
    root.style.setProperty("--zqv-ui-scale", String(next));
    root.style.setProperty("--zqv-ui-inv", String(1 / next));
    if (zooms) (root.style as CSSStyleDeclaration & { zoom: string }).zoom = String(next);
    if (next !== scale) {
      scale = next;
      announcing = true;
      win.dispatchEvent(new Event("resize"));
      announcing = false;
    }
  };
  apply();
  win.addEventListener("resize", apply);
  return { scale: () => scale, stop: () => win.removeEventListener("resize", apply) };
}

/**
 * How much larger an element's box reads than its own layout size. Browsers differ on boxes inside a
 * zoomed element: some report them zoomed (this is the zoom), some in the element's own units (1).
 * Dividing a box by it gives the layer's own units either way.
 */
export function boxScale(el: HTMLElement): number {
  const own = el.offsetWidth;
  const read = el.getBoundingClientRect().width;
  return own > 0 && read > 0 ? read / own : 1;
}
