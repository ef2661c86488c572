// The search field (top): typing narrows the sky to matching names and lists up to 40 cards, 120 ms
// after the last key. Arrows move through the list (wrapping), Enter picks the active row or the
// first, a press on a row picks it; picking selects the printing. Escape clears everything.
import type { Ui } from "./context";
import { h } from "./dom";
import { formatCount, isNarrow, PIP_COLOURS } from "./looks";

export const SEARCH_DEBOUNCE_MS = 120;
export const SEARCH_LIMIT = 40;

export interface SearchField {
  element: HTMLElement;
  input: HTMLInputElement;
  focus(select: boolean): void;
}

export function searchField(ui: Ui): SearchField {
  const { doc, win, store, universe } = ui;
  const input = h(doc, "input", { class: "zqv-search__input", label: "Search cards", attrs: { type: "search", autocomplete: "off", spellcheck: "false" } });
  const list = h(doc, "ul", { class: "zqv-search__results", attrs: { role: "listbox", "aria-label": "Search results" } });
  list.hidden = true;
  const element = h(doc, "div", { class: "zqv-search zqv-panel", attrs: { role: "search" } }, input, list);
  let active = -1;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let searched = "";

  const placeholder = () => {
    input.placeholder = isNarrow(win) ? "Search cards…" : `Search ${formatCount(universe.count)} cards…`;
  };
  placeholder();
  win.addEventListener("resize", placeholder);
  ui.keep(() => win.removeEventListener("resize", placeholder));

  const rows = () => Array.from(list.children) as HTMLElement[];
  const markActive = () => rows().forEach((row, k) => row.setAttribute("aria-selected", String(k === active)));

  const render = (results: readonly number[]) => {
    list.replaceChildren(
      ...results.map((i) => {
        const pips = h(doc, "span", { class: "zqv-pips" });
        for (const c of universe.colorLetters(i)) {
          const pip = h(doc, "span", { class: "zqv-pip" });
          pip.style.background = PIP_COLOURS[c];
          pips.append(pip);
        }
        const row = h(
          doc,
          "li",
          { class: "zqv-search__row", attrs: { role: "option", "data-index": String(i) } },
          h(doc, "span", { class: "zqv-search__name", text: universe.name(i) }),
          h(doc, "span", { class: "zqv-search__set", text: universe.set(i)?.code.toUpperCase() ?? "" }),
          h(doc, "span", { class: "zqv-search__year", text: String(universe.year[i]) }),
          pips,
        );
        row.addEventListener("mousedown", (e) => {
          e.preventDefault();
          pick(i);
        });
        return row;
      }),
    );
    active = -1;
    list.hidden = results.length === 0;
  };

  const run = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    const text = input.value;
    if (text === searched) return;
    searched = text;
    const results = universe.search(text, SEARCH_LIMIT);
    store.set("results", results);
    store.patchFilter({ query: text });
    render(results);
  };

  const pick = (i: number) => {
    list.hidden = true;
    store.set("selected", i);
  };

  const clear = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    input.value = "";
    searched = "";
    store.set("results", []);
    if (store.state.filter.query !== "") store.patchFilter({ query: "" });
    render([]);
  };

  input.addEventListener("input", () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = setTimeout(run, SEARCH_DEBOUNCE_MS);
  });
  input.addEventListener("focus", () => {
    if (list.children.length > 0) list.hidden = false;
  });
  input.addEventListener("keydown", (e) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      run();
      const n = list.children.length;
      if (n === 0) return;
      list.hidden = false;
      if (e.key === "ArrowDown") active = (active + 1) % n;
      else active = active <= 0 ? n - 1 : active - 1;
      markActive();
      rows()[active]?.scrollIntoView?.({ block: "nearest" });
    } else if (e.key === "Enter") {
      e.preventDefault();
      // Enter right after typing searches at once rather than waiting out the pause.
      run();
      const chosen = rows()[active >= 0 && active < list.children.length ? active : 0];
      if (chosen) pick(Number(chosen.dataset.index));
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      clear();
    }
  });
  const outside = (e: Event) => {
    if (!element.contains(e.target as Node)) list.hidden = true;
  };
  doc.addEventListener("mousedown", outside);
  ui.keep(() => doc.removeEventListener("mousedown", outside));
  ui.keep(() => timer !== undefined && clearTimeout(timer));

  return {
    element,
    input,
    focus(select) {
      input.focus();
      if (select) input.select();
    },
  };
}
