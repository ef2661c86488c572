// Hover tips: any element with a `data-tip` shows it beside itself, kept 8 px inside the window.
import { h } from "./dom";
import { boxScale } from "./uiScale";

export const TIP_MARGIN = 8;

/** Where a tip of this size goes beside an element's box: right of it, else left, clamped to the window. */
export function placeTip(box: { left: number; right: number; top: number; height: number }, tipWidth: number, tipHeight: number, winWidth: number, winHeight: number): { left: number; top: number } {
  const gap = 10;
  let left = box.right + gap;
  if (left + tipWidth > winWidth - TIP_MARGIN) left = box.left - gap - tipWidth;
  left = Math.min(winWidth - TIP_MARGIN - tipWidth, Math.max(TIP_MARGIN, left));
  let top = box.top + box.height / 2 - tipHeight / 2;
  top = Math.min(winHeight - TIP_MARGIN - tipHeight, Math.max(TIP_MARGIN, top));
  return { left, top };
}

/** `scale` is the layer's zoom: the window's size is in window pixels, the tip is placed inside the layer. */
export function installTips(root: HTMLElement, scale: () => number): () => void {
  const doc = root.ownerDocument;
  const win = doc.defaultView!;
  const tip = h(doc, "div", { class: "zqv-tip", attrs: { role: "tooltip" } });
  tip.hidden = true;
  root.append(tip);
  let current: HTMLElement | null = null;
  const show = (target: HTMLElement) => {
    const text = target.dataset.tip;
    if (!text) return;
    current = target;
    tip.textContent = text;
    tip.hidden = false;
    const z = scale();
    const k = boxScale(target);
    const r = target.getBoundingClientRect();
    const box = { left: r.left / k, right: r.right / k, top: r.top / k, height: r.height / k };
    const at = placeTip(box, tip.offsetWidth, tip.offsetHeight, win.innerWidth / z, win.innerHeight / z);
    tip.style.left = `${at.left}px`;
    tip.style.top = `${at.top}px`;
  };
  const over = (e: Event) => {
    const target = (e.target as Element | null)?.closest?.("[data-tip]") as HTMLElement | null;
    if (target && target !== current && root.contains(target)) show(target);
    else if (!target) hide();
  };
  const hide = () => {
    current = null;
    tip.hidden = true;
  };
  root.addEventListener("pointerover", over);
  root.addEventListener("pointerleave", hide);
  root.addEventListener("pointerdown", hide);
  return () => {
    root.removeEventListener("pointerover", over);
    root.removeEventListener("pointerleave", hide);
    root.removeEventListener("pointerdown", hide);
    tip.remove();
  };
}
