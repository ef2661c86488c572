// A two-handle range: two sliders over one track whose handles cannot cross (the moved one stops at
// the other), and the two values written beside it.
import { h } from "./dom";

/** The new pair when one handle moves: it stops at the other. */
export function moveHandle(pair: readonly [number, number], which: 0 | 1, value: number): [number, number] {
  return which === 0 ? [Math.min(value, pair[1]), pair[1]] : [pair[0], Math.max(value, pair[0])];
}

export interface RangeControl {
  element: HTMLElement;
  set(pair: readonly [number, number]): void;
}

export function rangeControl(
  doc: Document,
  options: { min: number; max: number; label: string; show?: (v: number) => string; onChange(pair: [number, number]): void },
): RangeControl {
  const show = options.show ?? String;
  const handles = [0, 1].map((k) => {
    const input = h(doc, "input", { class: "zqv-range__handle", label: `${options.label} ${k === 0 ? "from" : "to"}`, attrs: { type: "range", min: String(options.min), max: String(options.max), step: "1" } });
    return input;
  }) as [HTMLInputElement, HTMLInputElement];
  const values = h(doc, "span", { class: "zqv-range__values" });
  let pair: [number, number] = [options.min, options.max];
  const paint = () => {
    handles[0].value = String(pair[0]);
    handles[1].value = String(pair[1]);
    values.textContent = `${show(pair[0])} – ${show(pair[1])}`;
  };
  handles.forEach((input, k) => {
    input.addEventListener("input", () => {
      pair = moveHandle(pair, k as 0 | 1, Number(input.value));
      paint();
      options.onChange([...pair]);
    });
  });
  paint();
  return {
    element: h(doc, "div", { class: "zqv-range" }, h(doc, "div", { class: "zqv-range__track" }, ...handles), values),
    set(next) {
      pair = [Math.max(options.min, Math.min(options.max, next[0])), Math.max(options.min, Math.min(options.max, next[1]))];
      paint();
    },
  };
}
