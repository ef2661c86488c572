// The interface layer over the canvas. This first layer shows the star count; the title screen, the
// panels, the search and the tour grow from here. Plain document elements, class names "zqv-…".
import type { MountUI } from "../app/seams";

const NUMBER = new Intl.NumberFormat("en-US");

export const mountUI: MountUI = (root, universe, store) => {
  const count = root.ownerDocument.createElement("p");
  count.className = "zqv-count";
  root.append(count);
  const show = () => {
    count.textContent = `${NUMBER.format(store.state.matchCount)} of ${NUMBER.format(universe.count)} stars visible`;
  };
  show();
  const stop = store.on("matchCount", show);
  return {
    setHoverAnchor() {},
    enter() {
      store.set("shell", "play");
    },
    openTitle() {
      store.set("shell", "title");
    },
    openTour() {},
    destroy() {
      stop();
      count.remove();
    },
  };
};
