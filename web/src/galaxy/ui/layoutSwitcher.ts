// The layout switcher (bottom): the format focus (All, Standard, Pioneer), the six layouts, and the
// current layout's description.
import { LAYOUTS } from "../app/store";
import type { Ui } from "./context";
import { button, h } from "./dom";
import { LAYOUT_TEXT } from "./looks";

const FOCUS: readonly [string, string][] = [
  ["", "All"],
  ["standard", "Standard"],
  ["pioneer", "Pioneer"],
];

export function layoutSwitcher(ui: Ui): HTMLElement {
  const { doc, store } = ui;
  const focusButtons = FOCUS.map(([format, text]) => {
    const b = button(doc, text, { class: "zqv-chip zqv-switch__focus", attrs: { "data-format": format } }, () => store.set("formatFocus", format));
    b.dataset.tip = format ? `Light up the cards legal in ${text}.` : "No format lit.";
    return b;
  });
  const layoutButtons = LAYOUTS.map((layout) => {
    const { label, description } = LAYOUT_TEXT[layout];
    return button(doc, label, { class: "zqv-switch__layout", label: `${label} layout — ${description}`, attrs: { "data-layout": layout } }, () => store.set("layout", layout));
  });
  const description = h(doc, "p", { class: "zqv-switch__description", attrs: { "aria-live": "polite" } });
  const show = () => {
    const { layout, formatFocus } = store.state;
    for (const b of layoutButtons) b.setAttribute("aria-pressed", String(b.dataset.layout === layout));
    for (const b of focusButtons) b.setAttribute("aria-pressed", String(b.dataset.format === formatFocus));
    const text = LAYOUT_TEXT[layout].description;
    if (description.textContent !== text) {
      description.textContent = text;
      // Restart the entrance animation.
      description.classList.remove("zqv-switch__description--new");
      void description.offsetWidth;
      description.classList.add("zqv-switch__description--new");
    }
  };
  show();
  ui.keep(store.on("layout", show));
  ui.keep(store.on("formatFocus", show));
  return h(
    doc,
    "div",
    { class: "zqv-switch zqv-panel" },
    h(doc, "div", { class: "zqv-switch__focusrow", attrs: { role: "group", "aria-label": "Format focus" } }, ...focusButtons),
    h(doc, "div", { class: "zqv-switch__layouts", attrs: { role: "group", "aria-label": "Layout" } }, ...layoutButtons),
    description,
  );
}
