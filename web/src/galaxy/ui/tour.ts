// The guided tour: seven steps, each spotlighting a part of the interface (or veiling the screen) with
// a card of text placed below the part, else above it, else in the middle.
import type { Ui } from "./context";
import { button, h } from "./dom";
import { boxScale } from "./uiScale";

export interface TourStep {
  title: string;
  text: string;
  /** The part to spotlight and its padding; none veils the screen. */
  target?: { find(): HTMLElement | null; padding: number; prepare?(): void };
}

export const TOUR_CARD_MAX = 420;
export const TOUR_EDGE = 20;
const GAP = 12;

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Where the tour's card goes: below the spotlight, else above it, else centred; inside the window. */
export function placeTourCard(spot: Box | null, cardWidth: number, cardHeight: number, winWidth: number, winHeight: number): { left: number; top: number; width: number; where: "below" | "above" | "centre" } {
  const width = Math.min(TOUR_CARD_MAX, winWidth - 2 * TOUR_EDGE);
  const centred = { left: (winWidth - width) / 2, top: Math.max(TOUR_EDGE, (winHeight - cardHeight) / 2), width, where: "centre" as const };
  if (!spot) return centred;
  const clampLeft = (x: number) => Math.min(winWidth - TOUR_EDGE - width, Math.max(TOUR_EDGE, x));
  const left = clampLeft(spot.left + spot.width / 2 - width / 2);
  const below = spot.top + spot.height + GAP;
  if (below + cardHeight <= winHeight - TOUR_EDGE) return { left, top: below, width, where: "below" };
  const above = spot.top - GAP - cardHeight;
  if (above >= TOUR_EDGE) return { left, top: above, width, where: "above" };
  return centred;
}

export function tourSteps(parts: { search(): HTMLElement | null; filters(): HTMLElement | null; openFilters(): void; layouts(): HTMLElement | null; bar(): HTMLElement | null }): TourStep[] {
  return [
    {
      title: "Every star is a card",
      text: "The five arms are the colour pie, in WUBRG order. Distance from the core is release date — Alpha sits at the centre, this year's sets at the rim. Size is how played the card is.",
    },
    {
      title: "Move through it",
      text: "Drag to orbit, scroll or pinch to zoom, right-drag or Shift-drag to pan. WASD flies, Q and E change altitude, Shift goes faster.",
    },
    { title: "Find a card", text: "Press / or click the search field. Type a name, then arrows and Enter pick a result.", target: { find: parts.search, padding: 10 } },
    {
      title: "Narrow the sky",
      text: "Colour, type, rarity, format, year, mana value, set. Hover any control for what it does. With nothing selected, everything is visible.",
      target: { find: parts.filters, padding: 8, prepare: parts.openFilters },
    },
    {
      title: "Six arrangements",
      text: "Galaxy is the default. Timeline, Sets, Colour Wheel, Sphere and Price are the same cards, laid out by a different axis.",
      target: { find: parts.layouts, padding: 12 },
    },
    {
      title: "Look closer",
      text: "Hover a star for its name. Click to open the card. Fly in and the real art appears. Opening a card threads its printings from the core to the rim.",
    },
    {
      title: "That's the instrument",
      text: "Settings is top-right, the wordmark brings you home and the ? opens this tour again. Esc closes a card, R jumps to a notable one and F reframes the view.",
      target: { find: parts.bar, padding: 10 },
    },
  ];
}

export function tour(ui: Ui, steps: TourStep[]): { element: HTMLElement; open(): void; close(): void; isOpen(): boolean } {
  const { doc, win, store } = ui;
  const spot = h(doc, "div", { class: "zqv-tour__spot" });
  const counter = h(doc, "p", { class: "zqv-tour__counter" });
  const title = h(doc, "h2", { class: "zqv-tour__title" });
  const text = h(doc, "p", { class: "zqv-tour__text" });
  const back = button(doc, "Back", { class: "zqv-chip" }, () => go(index - 1));
  const next = button(doc, "Next", { class: "zqv-chip zqv-tour__next" }, () => (index === steps.length - 1 ? close() : go(index + 1)));
  const card = h(
    doc,
    "div",
    { class: "zqv-tour__card zqv-panel", attrs: { role: "dialog", "aria-modal": "true", "aria-label": "Tour" } },
    counter,
    title,
    text,
    h(doc, "div", { class: "zqv-tour__buttons" }, button(doc, "Skip", { class: "zqv-chip" }, () => close()), back, next),
  );
  const element = h(doc, "div", { class: "zqv-tour" }, spot, card);
  element.hidden = true;
  let index = 0;

  const place = () => {
    if (element.hidden) return;
    const step = steps[index]!;
    const zoom = ui.scale();
    const target = step.target?.find() ?? null;
    let box: Box | null = null;
    if (target && !target.hidden) {
      const r = target.getBoundingClientRect();
      const k = boxScale(target);
      const pad = step.target!.padding;
      box = { left: r.left / k - pad, top: r.top / k - pad, width: r.width / k + 2 * pad, height: r.height / k + 2 * pad };
    }
    element.classList.toggle("zqv-tour--veiled", box === null);
    spot.hidden = box === null;
    if (box) Object.assign(spot.style, { left: `${box.left}px`, top: `${box.top}px`, width: `${box.width}px`, height: `${box.height}px` });
    const at = placeTourCard(box, card.offsetWidth || TOUR_CARD_MAX, card.offsetHeight || 200, win.innerWidth / zoom, win.innerHeight / zoom);
    Object.assign(card.style, { left: `${at.left}px`, top: `${at.top}px`, width: `${at.width}px` });
  };

  function go(k: number): void {
    index = Math.min(steps.length - 1, Math.max(0, k));
    const step = steps[index]!;
    step.target?.prepare?.();
    counter.textContent = `${index + 1} of ${steps.length}`;
    title.textContent = step.title;
    text.textContent = step.text;
    back.disabled = index === 0;
    next.textContent = index === steps.length - 1 ? "Done" : "Next";
    place();
    win.requestAnimationFrame?.(place);
  }

  // The card is a modal dialog: while it is open the keyboard stays on its buttons, and on closing the
  // focus goes back to what had it, so typing never lands in a control hidden behind the veil.
  let before: HTMLElement | null = null;
  const buttons = () => [...card.querySelectorAll<HTMLButtonElement>("button")].filter((b) => !b.disabled);

  function close(): void {
    if (element.hidden) return;
    element.hidden = true;
    const back = before;
    before = null;
    if (back?.isConnected && card.contains(doc.activeElement)) back.focus();
  }

  const open = () => {
    if (store.state.shell === "title") {
      store.set("shell", "play");
      store.set("cameraCue", { kind: "skip-cinematic" });
    }
    if (element.hidden) {
      const active = doc.activeElement;
      before = active instanceof HTMLElement && active !== doc.body ? active : null;
    }
    element.hidden = false;
    go(0);
    next.focus();
  };

  const keepTab = (e: KeyboardEvent) => {
    const items = buttons();
    const active = doc.activeElement;
    const inside = card.contains(active);
    if (e.shiftKey && (!inside || active === items[0])) {
      e.preventDefault();
      items[items.length - 1]?.focus();
    } else if (!e.shiftKey && (!inside || active === items[items.length - 1])) {
      e.preventDefault();
      items[0]?.focus();
    }
  };

  const onFocusIn = (e: FocusEvent) => {
    if (element.hidden || (e.target instanceof Node && card.contains(e.target))) return;
    next.focus();
  };

  const onKey = (e: KeyboardEvent) => {
    if (element.hidden) return;
    if (e.key === "Tab") {
      keepTab(e);
    } else if (e.key === "Escape") {
      e.stopImmediatePropagation();
      close();
    } else if (e.key === "ArrowRight" || e.key === "ArrowDown") {
      e.preventDefault();
      e.stopImmediatePropagation();
      go(index + 1);
    } else if (e.key === "ArrowLeft" || e.key === "ArrowUp") {
      e.preventDefault();
      e.stopImmediatePropagation();
      go(index - 1);
    }
  };
  win.addEventListener("keydown", onKey, true);
  win.addEventListener("resize", place);
  doc.addEventListener("focusin", onFocusIn);
  ui.keep(() => {
    win.removeEventListener("keydown", onKey, true);
    win.removeEventListener("resize", place);
    doc.removeEventListener("focusin", onFocusIn);
  });
  ui.keep(
    store.on("shell", (shell) => {
      if (shell === "title") close();
    }),
  );
  return { element, open, close, isOpen: () => !element.hidden };
}
