// The interface layer over the canvas, in plain document elements: title screen, command bar, search,
// layout switcher, filters, card panel, settings, colour pie, hover tooltip, intro skip and tour. It
// reads and writes only the store.
import type { MountUI } from "../app/seams";
import { pageStorage } from "../app/settings";
import { isFramed } from "../app/framed";
import { cardPanel } from "./cardPanel";
import { commandBar } from "./commandBar";
import type { Ui } from "./context";
import { inTextField } from "./dom";
import { filtersPanel } from "./filtersPanel";
import { hoverTip } from "./hoverTip";
import { layoutSwitcher } from "./layoutSwitcher";
import { minimap } from "./minimap";
import { searchField } from "./search";
import { settingsPanel } from "./settingsPanel";
import { skipIntro } from "./skipIntro";
import { installTips } from "./tips";
import { titleScreen } from "./titleScreen";
import { tour, tourSteps } from "./tour";
import { keepUiScaled } from "./uiScale";
import "./ui.css";

export const mountUI: MountUI = (root, universe, store) => {
  const doc = root.ownerDocument;
  const win = doc.defaultView!;
  const stops: (() => void)[] = [];
  const layer = doc.createElement("div");
  layer.className = "zqv-layer";
  root.append(layer);
  const scaled = keepUiScaled(layer);
  stops.push(scaled.stop);

  let settings: ReturnType<typeof settingsPanel> | null = null;
  let filters: ReturnType<typeof filtersPanel> | null = null;
  let guided: ReturnType<typeof tour> | null = null;
  let title: ReturnType<typeof titleScreen> | null = null;
  const ui: Ui = {
    doc,
    win,
    root: layer,
    universe,
    store,
    framed: isFramed(win),
    storage: pageStorage(win),
    scale: scaled.scale,
    openTour: () => guided?.open(),
    enter: () => title?.enter(),
    openTitle: () => store.set("shell", "title"),
    settings: {
      open: () => settings?.open(),
      close: () => settings?.close(),
      toggle: () => (settings?.isOpen() ? settings.close() : settings?.open()),
      isOpen: () => settings?.isOpen() ?? false,
    },
    filters: { open: () => filters?.open(), isOpen: () => filters?.isOpen() ?? false, element: () => filters!.element },
    keep: (stop) => stops.push(stop),
  };

  const bar = commandBar(ui);
  const search = searchField(ui);
  const switcher = layoutSwitcher(ui);
  filters = filtersPanel(ui);
  const card = cardPanel(ui);
  settings = settingsPanel(ui);
  const pie = minimap(ui);
  const hover = hoverTip(ui);
  const skip = skipIntro(ui);
  title = titleScreen(ui);
  guided = tour(
    ui,
    tourSteps({
      search: () => search.element,
      filters: () => filters!.element,
      openFilters: () => filters!.open(),
      layouts: () => switcher,
      bar: () => bar,
    }),
  );
  const play = doc.createElement("div");
  play.className = "zqv-play";
  play.append(bar, search.element, switcher, filters.element, filters.tab, card, pie, skip);
  layer.append(play, settings.toggle, settings.element, hover.element, title.element, guided.element);
  stops.push(installTips(layer, scaled.scale));
  const onShell = () => play.classList.toggle("zqv-offstage", store.state.shell === "title");
  onShell();
  stops.push(store.on("shell", onShell));

  const onKey = (e: KeyboardEvent) => {
    if (e.defaultPrevented) return;
    const titleShown = store.state.shell === "title";
    if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "k") {
      if (titleShown) return;
      e.preventDefault();
      search.focus(true);
      return;
    }
    if (e.key === "/" && !inTextField(doc) && !e.ctrlKey && !e.metaKey && !e.altKey) {
      if (titleShown) return;
      e.preventDefault();
      search.focus(false);
      return;
    }
    if (e.key === "Escape") {
      if (titleShown) settings!.close();
      else if (store.state.selected >= 0) store.set("selected", -1);
    }
  };
  win.addEventListener("keydown", onKey);
  stops.push(() => win.removeEventListener("keydown", onKey));

  return {
    setHoverAnchor: (anchor) => hover.setAnchor(anchor),
    enter: () => title!.enter(),
    openTitle: () => store.set("shell", "title"),
    openTour: () => guided!.open(),
    destroy() {
      stops.splice(0).forEach((stop) => stop());
      layer.remove();
    },
  };
};
