// The intro flight's skip button, shown while the flight plays.
import type { Ui } from "./context";
import { h } from "./dom";

export function skipIntro(ui: Ui): HTMLElement {
  const { doc, store } = ui;
  const b = h(doc, "button", { class: "zqv-skip", label: "Skip the intro flight (Escape)" }, "Skip intro", h(doc, "span", { class: "zqv-skip__key", text: " · Esc" }));
  b.type = "button";
  b.addEventListener("click", () => store.set("cameraCue", { kind: "skip-cinematic" }));
  const show = () => (b.hidden = !store.state.cinematic);
  show();
  ui.keep(store.on("cinematic", show));
  return b;
}
