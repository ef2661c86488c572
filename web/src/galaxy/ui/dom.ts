// Small helpers for building the interface from plain document elements. Text always goes in as text
// (names, sets, artists and the card-data service's words are never read as markup).

export interface Props {
  class?: string;
  text?: string;
  title?: string;
  label?: string;
  attrs?: Record<string, string>;
  on?: Partial<Record<keyof HTMLElementEventMap, (event: never) => void>>;
}

export function h<K extends keyof HTMLElementTagNameMap>(
  doc: Document,
  tag: K,
  props: Props = {},
  ...children: (Node | string | null | undefined | false)[]
): HTMLElementTagNameMap[K] {
  const el = doc.createElement(tag);
  if (props.class) el.className = props.class;
  if (props.text !== undefined) el.textContent = props.text;
  if (props.title) el.title = props.title;
  if (props.label) el.setAttribute("aria-label", props.label);
  for (const [k, v] of Object.entries(props.attrs ?? {})) el.setAttribute(k, v);
  for (const [type, fn] of Object.entries(props.on ?? {})) el.addEventListener(type, fn as EventListener);
  for (const c of children) if (c !== null && c !== undefined && c !== false) el.append(c);
  return el;
}

export const SVG_NS = "http://www.w3.org/2000/svg";

export function svg<K extends keyof SVGElementTagNameMap>(doc: Document, tag: K, attrs: Record<string, string | number> = {}): SVGElementTagNameMap[K] {
  const el = doc.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
  return el;
}

/** A button with a text label. */
export const button = (doc: Document, text: string, props: Props = {}, onClick?: () => void): HTMLButtonElement => {
  const b = h(doc, "button", { ...props, text }, );
  b.type = "button";
  if (onClick) b.addEventListener("click", onClick);
  return b;
};

/** Whether a key typed now belongs to a text field. */
export function inTextField(doc: Document): boolean {
  const el = doc.activeElement as HTMLElement | null;
  if (!el) return false;
  if (el.tagName === "TEXTAREA" || el.tagName === "SELECT") return true;
  if (el.tagName === "INPUT") return !["checkbox", "radio", "range", "button", "submit", "reset"].includes((el as HTMLInputElement).type);
  return el.isContentEditable;
}

/** A labelled check box with a hover tip; `onChange` hears its new state. */
export function checkRow(doc: Document, text: string, tip: string, onChange: (checked: boolean) => void): { box: HTMLInputElement; row: HTMLLabelElement } {
  const box = h(doc, "input", { attrs: { type: "checkbox" } });
  box.addEventListener("change", () => onChange(box.checked));
  const row = h(doc, "label", { class: "zqv-check" }, box, h(doc, "span", { text }));
  row.dataset.tip = tip;
  return { box, row };
}
