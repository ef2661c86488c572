// The filters panel (left): colour, type, rarity, format, year, mana value, sets and options, each
// with a hover tip; a box for a linked deck; "Reset filters". Open at start on wide windows, else a
// "FILTERS" tab. Its width is the scene's left inset.
import { CMC_OPEN_END, defaultFilter, type CardFilter } from "../data/filter";
import { COLOR_ORDER, type ColorLetter, type TypeName } from "../data/columns.mjs";
import type { Ui } from "./context";
import { button, checkRow, h } from "./dom";
import { capitalise, COLOUR_NAMES, formatCount, NARROW_PX, PIP_COLOURS, releaseYear } from "./looks";
import { rangeControl } from "./rangeControl";

const TYPES: readonly [TypeName, string][] = [
  ["creature", "Keep creatures."],
  ["instant", "Keep instants."],
  ["sorcery", "Keep sorceries."],
  ["artifact", "Keep artifacts."],
  ["enchantment", "Keep enchantments."],
  ["land", "Keep lands."],
  ["planeswalker", "Keep planeswalkers."],
  ["battle", "Keep battles."],
  ["token", "Keep tokens."],
  ["legendary", "Keep legendary cards."],
];
const FORMATS = ["standard", "pioneer", "modern", "legacy", "vintage", "commander", "pauper"];
const MATCHES: readonly [CardFilter["colorMatch"], string, string][] = [
  ["any", "Any", "Keep cards that share any chosen colour."],
  ["exact", "Exact", "Keep cards whose identity is exactly the chosen colours."],
  ["subset", "Subset", "Keep cards whose colours all lie within the chosen ones."],
];
const OPTIONS: readonly ["hideReprints" | "hideDigital" | "hideTokens", string, string][] = [
  ["hideReprints", "Hide reprints", "Hide later printings, keeping the earliest of each card."],
  ["hideDigital", "Hide digital-only", "Hide Magic Arena and Magic Online-only printings."],
  ["hideTokens", "Hide tokens & art cards", "Hide tokens, emblems, and art cards. On by default."],
];

/** "All sets" or how many are chosen. */
export const setsCountText = (n: number): string => (n === 0 ? "All sets" : `${formatCount(n)} ${n === 1 ? "set" : "sets"} selected`);

/** Whether a set row stays shown for the text in the sets box. */
export const setRowMatches = (code: string, name: string, text: string): boolean => {
  const t = text.trim().toLowerCase();
  return t === "" || code.toLowerCase().includes(t) || name.toLowerCase().includes(t);
};

function toggled<T>(set: ReadonlySet<T>, value: T): Set<T> {
  const next = new Set(set);
  if (next.has(value)) next.delete(value);
  else next.add(value);
  return next;
}

export function filtersPanel(ui: Ui): { element: HTMLElement; tab: HTMLElement; open(): void; isOpen(): boolean } {
  const { doc, win, store, universe } = ui;
  const filter = () => store.state.filter;
  const chip = (text: string, tip: string, onClick: () => void, extra = "") => {
    const b = button(doc, text, { class: `zqv-chip ${extra}`.trim() }, onClick);
    b.dataset.tip = tip;
    return b;
  };
  const section = (title: string, tip: string, ...body: HTMLElement[]) => {
    const head = h(doc, "h3", { class: "zqv-filters__head", text: title });
    head.dataset.tip = tip;
    return h(doc, "section", { class: "zqv-filters__section", label: title }, head, ...body);
  };

  // Colour.
  const pips = COLOR_ORDER.map((c) => {
    const b = chip(c, `${COLOUR_NAMES[c]} colour identity.`, () => store.patchFilter({ colors: toggled(filter().colors, c) }), "zqv-chip--pip");
    b.dataset.colour = c;
    b.style.setProperty("--zqv-pip", PIP_COLOURS[c]);
    b.setAttribute("aria-label", COLOUR_NAMES[c]);
    return b;
  });
  const colourless = chip("Colourless", "Also keep colourless cards. Choose a colour first.", () => store.patchFilter({ includeColorless: !filter().includeColorless }));
  const matches = MATCHES.map(([mode, text, tip]) => {
    const b = chip(text, tip, () => store.patchFilter({ colorMatch: mode }));
    b.dataset.match = mode;
    return b;
  });

  const typeChips = TYPES.map(([type, tip]) => {
    const b = chip(capitalise(type), tip, () => store.patchFilter({ types: toggled(filter().types, type) }));
    b.dataset.type = type;
    return b;
  });
  const rarityChips = universe.meta.rarities.map((rarity, k) => {
    const b = chip(capitalise(rarity), `Keep ${rarity} printings.`, () => store.patchFilter({ rarities: toggled(filter().rarities, k) }));
    b.dataset.rarity = String(k);
    return b;
  });
  const formatChips = FORMATS.map((format) => {
    const b = chip(capitalise(format), `Keep cards legal in ${capitalise(format)}.`, () => store.patchFilter({ formats: toggled(filter().formats, format) }));
    b.dataset.format = format;
    return b;
  });

  const newestYear = Math.max(1993, ...universe.meta.sets.map((s) => releaseYear(s.released)));
  const years = rangeControl(doc, { min: 1993, max: newestYear, label: "Year", onChange: (pair) => store.patchFilter({ years: pair }) });
  const cmc = rangeControl(doc, {
    min: 0,
    max: CMC_OPEN_END,
    label: "Mana value",
    show: (v) => (v >= CMC_OPEN_END ? `${CMC_OPEN_END}+` : String(v)),
    onChange: (pair) => store.patchFilter({ cmc: pair }),
  });

  // Sets: every row made once; the text box only hides rows.
  const setsBox = h(doc, "input", { class: "zqv-filters__setsbox", label: "Filter sets", attrs: { type: "search", placeholder: "Filter sets…", autocomplete: "off" } });
  const setsCount = h(doc, "p", { class: "zqv-filters__setscount" });
  const order = universe.meta.sets.map((_, k) => k).sort((a, b) => universe.meta.sets[b]!.released - universe.meta.sets[a]!.released || a - b);
  const setRows = new Map<number, HTMLButtonElement>();
  const setList = h(doc, "div", { class: "zqv-filters__sets", attrs: { role: "group", "aria-label": "Sets" } });
  for (const k of order) {
    const s = universe.meta.sets[k]!;
    const row = h(
      doc,
      "button",
      { class: "zqv-setrow", attrs: { type: "button", "data-set": String(k), "aria-pressed": "false" } },
      h(doc, "span", { class: "zqv-setrow__code", text: s.code.toUpperCase() }),
      h(doc, "span", { class: "zqv-setrow__name", text: s.name }),
      h(doc, "span", { class: "zqv-setrow__year", text: String(releaseYear(s.released)) }),
      h(doc, "span", { class: "zqv-setrow__count", text: formatCount(s.count) }),
    );
    row.addEventListener("click", () => store.patchFilter({ sets: toggled(filter().sets, k) }));
    setRows.set(k, row);
    setList.append(row);
  }
  setsBox.addEventListener("input", () => {
    for (const [k, row] of setRows) {
      const s = universe.meta.sets[k]!;
      row.hidden = !setRowMatches(s.code, s.name, setsBox.value);
    }
  });

  const options = OPTIONS.map(([key, text, tip]) => ({ key, ...checkRow(doc, text, tip, (on) => store.patchFilter({ [key]: on })) }));

  // The linked deck.
  const deckCount = h(doc, "span", { class: "zqv-deck__count" });
  const deck = h(
    doc,
    "div",
    { class: "zqv-deck" },
    deckCount,
    button(doc, "Show in context", { class: "zqv-chip" }, () => store.patchFilter({ oracles: new Set() })),
    button(doc, "Clear", { class: "zqv-chip" }, () => {
      store.set("highlightOracles", new Set());
      store.patchFilter({ oracles: new Set() });
    }),
  );

  const reset = () => store.patchFilter({ ...defaultFilter(), query: filter().query });
  const collapse = button(doc, "«", { class: "zqv-filters__collapse", label: "Collapse filters" });
  const element = h(
    doc,
    "aside",
    { class: "zqv-filters zqv-panel", label: "Filters" },
    h(doc, "header", { class: "zqv-filters__top" }, h(doc, "h2", { text: "Filters" }), button(doc, "Reset filters", { class: "zqv-chip" }, reset), collapse),
    deck,
    h(
      doc,
      "div",
      { class: "zqv-filters__body" },
      section(
        "Colour",
        "Select colours to keep. With none selected, every colour is visible.",
        h(doc, "div", { class: "zqv-chips" }, ...pips, colourless),
        h(doc, "div", { class: "zqv-chips" }, ...matches),
      ),
      section("Type", "With no type selected, every type is visible.", h(doc, "div", { class: "zqv-chips" }, ...typeChips)),
      section("Rarity", "With no rarity selected, every rarity is visible.", h(doc, "div", { class: "zqv-chips" }, ...rarityChips)),
      section("Format", "With no format selected, legality is ignored.", h(doc, "div", { class: "zqv-chips" }, ...formatChips)),
      section("Year", "Release year of this printing. Alpha is 1993.", years.element),
      section("Mana value", "Converted mana cost of this printing. 30+ is anything 30 or more.", cmc.element),
      section("Sets", "With no set selected, every set is visible.", setsBox, setsCount, setList),
      section("Options", "Printings to leave out.", ...options.map((o) => o.row)),
    ),
  );
  const tab = button(doc, "FILTERS", { class: "zqv-filters__tab", label: "Open filters" });

  let open = win.innerWidth >= NARROW_PX;
  const report = () => {
    const width = open && store.state.shell === "play" ? element.offsetWidth * ui.scale() : 0;
    const canvasWidth = win.innerWidth;
    const left = Math.min(width, canvasWidth / 2);
    store.patchInsets({ left });
    ui.root.style.setProperty("--zqv-inset-left", `${left}px`);
  };
  const setOpen = (next: boolean) => {
    open = next;
    element.hidden = !open;
    tab.hidden = open;
    report();
  };
  collapse.addEventListener("click", () => setOpen(false));
  tab.addEventListener("click", () => setOpen(true));

  let shownSets = "";
  const show = () => {
    const f = filter();
    for (const b of pips) b.setAttribute("aria-pressed", String(f.colors.has(b.dataset.colour as ColorLetter)));
    colourless.disabled = f.colors.size === 0;
    colourless.setAttribute("aria-pressed", String(f.colors.size > 0 && f.includeColorless));
    for (const b of matches) b.setAttribute("aria-pressed", String(b.dataset.match === f.colorMatch));
    for (const b of typeChips) b.setAttribute("aria-pressed", String(f.types.has(b.dataset.type as TypeName)));
    for (const b of rarityChips) b.setAttribute("aria-pressed", String(f.rarities.has(Number(b.dataset.rarity))));
    for (const b of formatChips) b.setAttribute("aria-pressed", String(f.formats.has(b.dataset.format!)));
    years.set(f.years);
    cmc.set(f.cmc);
    const sets = [...f.sets].sort((a, b) => a - b).join(",");
    if (sets !== shownSets) {
      shownSets = sets;
      for (const [k, row] of setRows) row.setAttribute("aria-pressed", String(f.sets.has(k)));
    }
    setsCount.textContent = setsCountText(f.sets.size);
    for (const o of options) o.box.checked = f[o.key];
    deck.hidden = f.oracles.size === 0;
    deckCount.textContent = `Linked deck · ${formatCount(f.oracles.size)} unique cards`;
  };
  show();
  ui.keep(store.on("filter", show));
  win.addEventListener("resize", report);
  ui.keep(() => win.removeEventListener("resize", report));
  const onShell = () => {
    const title = store.state.shell === "title";
    element.classList.toggle("zqv-offstage", title);
    tab.classList.toggle("zqv-offstage", title);
    report();
  };
  onShell();
  ui.keep(store.on("shell", onShell));
  // The first measure waits for the panel to be laid out.
  win.requestAnimationFrame?.(() => setOpen(open));
  element.hidden = !open;
  tab.hidden = open;
  return { element, tab, open: () => setOpen(true), isOpen: () => open };
}
