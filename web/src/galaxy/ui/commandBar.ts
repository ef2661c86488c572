// The command bar (top left): the wordmark back to the title, "?" for the tour, and how many stars
// are visible, with the linked deck's or the highlight's size.
import type { GalaxyState } from "../app/store";
import type { Ui } from "./context";
import { button, h } from "./dom";
import { formatCount, isNarrow } from "./looks";

/** The count line, long or short (screens at most 900 px wide). */
export function countText(state: Pick<GalaxyState, "matchCount" | "filter" | "highlightOracles">, total: number, narrow: boolean): string {
  const visible = formatCount(state.matchCount);
  let text = narrow ? `${visible} / ${formatCount(total)}` : `${visible} of ${formatCount(total)} stars visible`;
  const deck = state.filter.oracles.size;
  const lit = state.highlightOracles.size;
  if (deck > 0) text += narrow ? ` · ${formatCount(deck)} deck` : ` · ${formatCount(deck)}-card deck`;
  else if (lit > 0) text += narrow ? ` · ${formatCount(lit)} lit` : ` · ${formatCount(lit)} highlighted`;
  return text;
}

export function commandBar(ui: Ui): HTMLElement {
  const { doc, win, store, universe } = ui;
  const count = h(doc, "span", { class: "zqv-bar__count", attrs: { "aria-live": "polite" } });
  const show = () => {
    count.textContent = countText(store.state, universe.count, isNarrow(win));
  };
  show();
  for (const key of ["matchCount", "filter", "highlightOracles"] as const) ui.keep(store.on(key, show));
  win.addEventListener("resize", show);
  ui.keep(() => win.removeEventListener("resize", show));
  return h(
    doc,
    "nav",
    { class: "zqv-bar zqv-panel", label: "Galaxy" },
    button(doc, "GLIMMERFEN", { class: "zqv-bar__word", label: "Glimmerfen, return to title" }, () => ui.openTitle()),
    button(doc, "?", { class: "zqv-bar__tour", label: "Tour Glimmerfen" }, () => ui.openTour()),
    count,
  );
}
