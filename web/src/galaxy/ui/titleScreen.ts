// The title screen: the mark, the wordmark, the count of printings, the way in, the tour and the
// settings, an install button where the browser offers one, the credit line and the disclaimer.
import type { Ui } from "./context";
import { button, h } from "./dom";
import { coarsePointer, fullscreenAvailable, fullscreenWish, setFullscreen } from "./fullscreen";
import { formatCount, PIP_COLOURS } from "./looks";

export const DISCLAIMER =
  "Magic: The Gathering is a trademark of Wizards of the Coast. Glimmerfen is an unofficial fan project and is not affiliated with Wizards of the Coast.";

interface InstallPrompt extends Event {
  prompt(): Promise<unknown>;
}

export function titleScreen(ui: Ui): { element: HTMLElement; enter(): void } {
  const { doc, win, store, universe } = ui;
  let askedFullscreen = false;
  const enter = () => {
    if (!askedFullscreen && coarsePointer(win) && fullscreenAvailable(doc) && fullscreenWish(ui.storage, win)) setFullscreen(doc, true);
    askedFullscreen = true;
    ui.settings.close();
    store.set("shell", "play");
  };
  const install = button(doc, "Install app", { class: "zqv-title__install" });
  install.hidden = true;
  let offer: InstallPrompt | null = null;
  const standalone = Boolean(win.matchMedia?.("(display-mode: standalone)").matches);
  const onOffer = (e: Event) => {
    e.preventDefault();
    offer = e as InstallPrompt;
    install.hidden = ui.framed || standalone;
  };
  const onInstalled = () => {
    offer = null;
    install.hidden = true;
  };
  install.addEventListener("click", () => {
    void offer?.prompt().catch(() => {});
  });
  win.addEventListener("beforeinstallprompt", onOffer);
  win.addEventListener("appinstalled", onInstalled);
  ui.keep(() => {
    win.removeEventListener("beforeinstallprompt", onOffer);
    win.removeEventListener("appinstalled", onInstalled);
  });

  const pips = h(doc, "div", { class: "zqv-pips zqv-title__pips", attrs: { "aria-hidden": "true" } });
  for (const colour of Object.values(PIP_COLOURS)) {
    const pip = h(doc, "span", { class: "zqv-pip" });
    pip.style.background = colour;
    pips.append(pip);
  }
  const mark = h(doc, "img", { class: "zqv-title__mark", attrs: { src: "./mark.svg", alt: "" } });
  const source = universe.meta.source || `Card data of ${universe.meta.generatedAt.slice(0, 10)}`;
  const element = h(
    doc,
    "section",
    { class: "zqv-title", label: "Glimmerfen" },
    mark,
    h(doc, "h1", { class: "zqv-title__word", text: "GLIMMERFEN" }),
    pips,
    h(doc, "p", { class: "zqv-title__tagline", text: "Every card. One galaxy." }),
    h(doc, "p", { class: "zqv-title__count", text: `${formatCount(universe.count)} printings` }),
    h(
      doc,
      "div",
      { class: "zqv-title__actions" },
      button(doc, "Step into the galaxy", { class: "zqv-title__enter" }, enter),
      button(doc, "Tour", { class: "zqv-title__tour" }, () => ui.openTour()),
      button(doc, "Settings", { class: "zqv-title__settings" }, () => ui.settings.toggle()),
      install,
    ),
    h(doc, "p", { class: "zqv-title__credit", text: source }),
    h(doc, "p", { class: "zqv-title__disclaimer", text: DISCLAIMER }),
  );
  const show = () => {
    element.hidden = store.state.shell !== "title";
    if (store.state.shell === "title") askedFullscreen = false;
  };
  show();
  ui.keep(store.on("shell", show));
  return { element, enter };
}
