// The colour pie: five wedges centred on the measured arm directions, each reaching halfway to its
// neighbours, and a needle for the camera's heading. A wedge flies the camera to its arm. Muted where
// the layout has no arms, hidden on the title screen and while a card is open.
import type { GalaxyState } from "../app/store";
import { COLOR_ORDER, type ColorLetter } from "../data/columns.mjs";
import type { Ui } from "./context";
import { h, svg } from "./dom";
import { COLOUR_NAMES, PIP_COLOURS } from "./looks";

const INNER = 0.36;
const OUTER = 1;
const TAU = 2 * Math.PI;

/** Each colour's wedge: from halfway to the previous arm to halfway to the next (radians, ascending). */
export function wedges(angles: Readonly<Record<ColorLetter, number>>): { colour: ColorLetter; from: number; to: number; centre: number }[] {
  const sorted = COLOR_ORDER.map((colour) => ({ colour, a: ((angles[colour] % TAU) + TAU) % TAU })).sort((x, y) => x.a - y.a);
  return sorted.map(({ colour, a }, k) => {
    const prev = sorted[(k + sorted.length - 1) % sorted.length]!.a;
    const next = sorted[(k + 1) % sorted.length]!.a;
    const before = (a - prev + TAU) % TAU || TAU;
    const after = (next - a + TAU) % TAU || TAU;
    return { colour, from: a - before / 2, to: a + after / 2, centre: a };
  });
}

const point = (r: number, a: number) => `${(r * Math.cos(a)).toFixed(4)} ${(r * Math.sin(a)).toFixed(4)}`;
const wedgePath = (from: number, to: number) => {
  const large = to - from > Math.PI ? 1 : 0;
  return `M ${point(INNER, from)} L ${point(OUTER, from)} A ${OUTER} ${OUTER} 0 ${large} 1 ${point(OUTER, to)} L ${point(INNER, to)} A ${INNER} ${INNER} 0 ${large} 0 ${point(INNER, from)} Z`;
};

export const minimapMuted = (layout: GalaxyState["layout"]): boolean => !["galaxy", "colorwheel", "price"].includes(layout);

export function minimap(ui: Ui): HTMLElement {
  const { doc, store } = ui;
  const pie = svg(doc, "svg", { viewBox: "-1.1 -1.1 2.2 2.2", class: "zqv-minimap__pie", role: "group", "aria-label": "Colour pie" });
  const slices = svg(doc, "g");
  const needle = svg(doc, "g", { class: "zqv-minimap__needle" });
  needle.append(svg(doc, "line", { x1: 0, y1: 0, x2: 0.92, y2: 0, "stroke-width": 0.05 }));
  pie.append(slices, svg(doc, "circle", { r: INNER * 0.8, class: "zqv-minimap__core" }), needle);
  const element = h(doc, "div", { class: "zqv-minimap zqv-panel" }, pie);
  const draw = () => {
    slices.replaceChildren();
    for (const w of wedges(store.state.armAngles)) {
      const g = svg(doc, "g", { class: "zqv-minimap__wedge", "data-colour": w.colour, role: "button", tabindex: 0, "aria-label": `Fly to the ${COLOUR_NAMES[w.colour]} arm` });
      (g as unknown as HTMLElement).dataset.tip = `Fly to the ${COLOUR_NAMES[w.colour]} arm`;
      g.append(svg(doc, "path", { d: wedgePath(w.from, w.to), fill: PIP_COLOURS[w.colour] }));
      const letter = svg(doc, "text", { x: (0.7 * Math.cos(w.centre)).toFixed(3), y: (0.7 * Math.sin(w.centre)).toFixed(3), "text-anchor": "middle", "dominant-baseline": "central" });
      letter.textContent = w.colour;
      g.append(letter);
      const fly = () => store.set("cameraCue", { kind: "arm", color: w.colour });
      g.addEventListener("click", fly);
      g.addEventListener("keydown", (e) => {
        if ((e as KeyboardEvent).key === "Enter" || (e as KeyboardEvent).key === " ") fly();
      });
      slices.append(g);
    }
  };
  const turn = () => needle.setAttribute("transform", `rotate(${(90 - (store.state.viewHeading * 180) / Math.PI).toFixed(2)})`);
  const show = () => {
    const { shell, selected, layout } = store.state;
    element.hidden = shell === "title" || selected >= 0;
    element.classList.toggle("zqv-minimap--muted", minimapMuted(layout));
  };
  draw();
  turn();
  show();
  ui.keep(store.on("armAngles", draw));
  ui.keep(store.on("viewHeading", turn));
  for (const key of ["shell", "selected", "layout"] as const) ui.keep(store.on(key, show));
  return element;
}
