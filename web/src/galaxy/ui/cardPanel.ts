// The card panel (right): the selected printing's image, name, set, rarity, artist, colours, price,
// legality, rules text from the card-data service, its other printings and a link to its page.
// Opens with a selection, closes with "✕", Escape or a cleared selection. Its width plus 16 px is
// the scene's right inset.
import { CARD_API_HOST } from "../../generated/buildSettings";
import { FORMATS } from "../data/columns.mjs";
import { CardTextSource, type CardFace } from "./cardText";
import type { Ui } from "./context";
import { button, h } from "./dom";
import { capitalise, COLOURLESS_GLOW, GLOW_COLOURS, PIP_COLOURS, rarityColour } from "./looks";

export const CHIP_LIMIT = 16;
const TILT_DEGREES = 6;

/**
 * The printing chips to show: the first 16, the current one always among them (in the last place
 * when it lies further on), and how many the "+n more" button holds back. All of them once revealed.
 */
export function printingChips(printings: readonly number[], current: number, revealed = false): { shown: number[]; more: number } {
  if (revealed || printings.length <= CHIP_LIMIT) return { shown: [...printings], more: 0 };
  const at = printings.indexOf(current);
  const shown = at >= CHIP_LIMIT ? [...printings.slice(0, CHIP_LIMIT - 1), current] : printings.slice(0, CHIP_LIMIT);
  return { shown, more: printings.length - shown.length };
}

/** The price as the panel writes it, or null when there is none. */
export const priceText = (price: number): string | null => (price > 0 && Number.isFinite(price) ? `$${price.toFixed(2)}` : null);

/** The format names of a legality mask, in bit order. */
export const formatsOf = (mask: number): string[] => FORMATS.filter((_, bit) => (mask & (1 << bit)) !== 0);

export function cardPanel(ui: Ui, source = new CardTextSource(`https://${CARD_API_HOST}`)): HTMLElement {
  const { doc, win, store, universe } = ui;
  const image = h(doc, "img", { class: "zqv-card__image", attrs: { alt: "" } });
  const unavailable = h(doc, "div", { class: "zqv-card__unavailable", text: "IMAGE UNAVAILABLE" });
  const frame = h(doc, "div", { class: "zqv-card__frame" }, image, unavailable);
  const name = h(doc, "h2", { class: "zqv-card__name" });
  const setLine = h(doc, "p", { class: "zqv-card__set" });
  const rarity = h(doc, "p", { class: "zqv-card__rarity" });
  const artist = h(doc, "p", { class: "zqv-card__artist" });
  const colours = h(doc, "div", { class: "zqv-card__colours" });
  const price = h(doc, "p", { class: "zqv-card__price" });
  const badges = h(doc, "div", { class: "zqv-card__formats" });
  const rules = h(doc, "div", { class: "zqv-card__text", attrs: { "aria-live": "polite" } });
  const printingsHead = h(doc, "h3", { class: "zqv-card__printingshead" });
  const strip = h(doc, "div", { class: "zqv-card__printings" });
  const page = h(doc, "a", { class: "zqv-card__page", text: "View on Scryfall ↗", attrs: { target: "_blank", rel: "noopener noreferrer" } });
  const close = button(doc, "✕", { class: "zqv-card__close", label: "Close card" }, () => store.set("selected", -1));
  const element = h(
    doc,
    "aside",
    { class: "zqv-card zqv-panel", label: "Card" },
    close,
    frame,
    name,
    setLine,
    rarity,
    artist,
    colours,
    price,
    badges,
    rules,
    printingsHead,
    strip,
    page,
  );
  element.hidden = true;
  let current = -1;
  let revealed = false;

  const report = () => {
    const width = element.hidden ? 0 : (element.offsetWidth + 16) * ui.scale();
    const right = Math.min(width, win.innerWidth * 0.45);
    store.patchInsets({ right });
    ui.root.style.setProperty("--zqv-inset-right", `${right}px`);
  };

  const showFaces = (faces: CardFace[]) => {
    rules.replaceChildren(
      ...faces.map((f) =>
        h(
          doc,
          "div",
          { class: "zqv-card__face" },
          faces.length > 1 && f.name ? h(doc, "h4", { text: f.name }) : null,
          h(doc, "p", { class: "zqv-card__typeline" }, h(doc, "span", { text: f.typeLine }), f.manaCost ? h(doc, "span", { class: "zqv-card__cost", text: f.manaCost }) : null),
          ...f.oracleText.split("\n").map((line) => h(doc, "p", { class: "zqv-card__oracle", text: line })),
          f.flavorText ? h(doc, "p", { class: "zqv-card__flavour", text: f.flavorText }) : null,
        ),
      ),
    );
  };

  const loadText = async (i: number) => {
    const id = universe.uuid(i);
    rules.replaceChildren(h(doc, "p", { class: "zqv-card__loading", text: "Loading card text…" }));
    const result = await source.load(id);
    if (current !== i) return;
    if (result.kind === "text") showFaces(result.faces);
    else if (result.kind === "none") rules.replaceChildren();
    else if (result.kind === "failed") rules.replaceChildren(h(doc, "p", { class: "zqv-card__loading", text: "Card text unavailable right now." }));
  };

  const paintPrintings = (i: number) => {
    const all = universe.printingsOf(i);
    printingsHead.textContent = `Every printing · ${all.length}`;
    const { shown, more } = printingChips(all, i, revealed);
    strip.replaceChildren(
      ...shown.map((p) => {
        const set = universe.set(p);
        const chip = button(doc, `${set?.code.toUpperCase() ?? ""} ${universe.year[p]}`, { class: "zqv-chip zqv-card__printing" }, () => store.set("selected", p));
        chip.title = `${set?.name ?? ""} (${universe.year[p]})${p === i ? " — currently viewing" : ""}`;
        if (p === i) chip.setAttribute("aria-current", "true");
        return chip;
      }),
      ...(more > 0
        ? [
            button(doc, `+${more} more`, { class: "zqv-chip zqv-card__more" }, () => {
              revealed = true;
              paintPrintings(i);
            }),
          ]
        : []),
    );
  };

  const show = (i: number) => {
    if (i < 0 || i >= universe.count) {
      current = -1;
      source.abort();
      element.hidden = true;
      report();
      return;
    }
    if (i !== current && universe.col.oracleIdx[i] !== (current >= 0 ? universe.col.oracleIdx[current] : -1)) revealed = false;
    current = i;
    element.hidden = false;
    frame.classList.add("zqv-card__frame--loading");
    frame.classList.remove("zqv-card__frame--failed");
    image.src = universe.image(i, "normal");
    const letters = universe.colorLetters(i);
    const glow = letters.length > 0 ? [GLOW_COLOURS[letters[0]!], GLOW_COLOURS[letters[letters.length - 1]!]] : COLOURLESS_GLOW;
    frame.style.setProperty("--zqv-glow-a", glow[0]!);
    frame.style.setProperty("--zqv-glow-b", glow[1]!);
    name.textContent = universe.name(i);
    const set = universe.set(i);
    setLine.textContent = `${set?.name ?? ""} (${set?.code.toUpperCase() ?? ""}) · ${universe.year[i]}`;
    const r = universe.rarityName(i);
    rarity.textContent = capitalise(r);
    rarity.style.color = rarityColour(r);
    const by = universe.artist(i);
    artist.textContent = by ? `Illustrated by ${by}` : "";
    colours.replaceChildren(
      ...(letters.length > 0
        ? letters.map((c) => {
            const pip = h(doc, "span", { class: "zqv-pip", label: c });
            pip.style.background = PIP_COLOURS[c];
            return pip;
          })
        : [h(doc, "span", { class: "zqv-card__colourless", text: "Colourless" })]),
    );
    const p = priceText(universe.col.price[i]!);
    price.textContent = p ?? "";
    price.hidden = p === null;
    badges.replaceChildren(...formatsOf(universe.col.formatMask[i]!).map((f) => h(doc, "span", { class: "zqv-badge", text: capitalise(f) })));
    page.href = universe.scryfallPage(i);
    paintPrintings(i);
    void loadText(i);
    win.requestAnimationFrame?.(report);
    report();
  };

  image.addEventListener("load", () => frame.classList.remove("zqv-card__frame--loading"));
  image.addEventListener("error", () => {
    frame.classList.remove("zqv-card__frame--loading");
    frame.classList.add("zqv-card__frame--failed");
  });
  frame.addEventListener("pointermove", (e) => {
    const box = frame.getBoundingClientRect();
    const x = (e.clientX - box.left) / Math.max(1, box.width) - 0.5;
    const y = (e.clientY - box.top) / Math.max(1, box.height) - 0.5;
    frame.style.transform = `perspective(700px) rotateY(${(x * 2 * TILT_DEGREES).toFixed(2)}deg) rotateX(${(-y * 2 * TILT_DEGREES).toFixed(2)}deg)`;
  });
  frame.addEventListener("pointerleave", () => (frame.style.transform = ""));

  show(store.state.selected);
  ui.keep(store.on("selected", show));
  win.addEventListener("resize", report);
  ui.keep(() => win.removeEventListener("resize", report));
  ui.keep(() => source.abort());
  return element;
}
