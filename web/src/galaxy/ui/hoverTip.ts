// The hover tooltip: the star under the pointer, 16 px off its place on screen, moved every frame.
import type { HoverAnchor } from "../app/seams";
import { UNKNOWN_CMC } from "../data/columns.mjs";
import type { Ui } from "./context";
import { h } from "./dom";
import { rarityColour } from "./looks";

export function hoverTip(ui: Ui): { element: HTMLElement; setAnchor(anchor: HoverAnchor): void } {
  const { doc, store, universe } = ui;
  const rarity = h(doc, "b", { class: "zqv-hover__rarity" });
  const name = h(doc, "span", { class: "zqv-hover__name" });
  const detail = h(doc, "span", { class: "zqv-hover__detail" });
  const element = h(doc, "div", { class: "zqv-hover", attrs: { role: "status" } }, rarity, name, detail);
  element.hidden = true;
  let shown = -1;
  const fill = (i: number) => {
    shown = i;
    const r = universe.rarityName(i);
    rarity.textContent = (r[0] ?? "?").toUpperCase();
    rarity.style.color = rarityColour(r);
    name.textContent = universe.name(i);
    const cmc = universe.col.cmc[i]!;
    detail.textContent = `${universe.set(i)?.code.toUpperCase() ?? ""} · ${universe.year[i]} · ${cmc === UNKNOWN_CMC ? "—" : `MV ${cmc}`}`;
  };
  return {
    element,
    setAnchor(anchor) {
      const i = store.state.hovered;
      if (!anchor || i < 0 || i >= universe.count) {
        element.hidden = true;
        return;
      }
      if (i !== shown) fill(i);
      const zoom = ui.scale();
      element.style.left = `${(anchor.x + 16) / zoom}px`;
      element.style.top = `${(anchor.y + 16) / zoom}px`;
      element.hidden = false;
    },
  };
}
