// How tall the overlay's page would like to be, read from what it has drawn: the parts around the card
// list (or the post-match summary, or the window-mode chooser), the list's whole content and the
// content down to its eighth row. Read while the window may still be the bar: the parts keep their own
// heights and only the list is squeezed.
import { FIT_ROWS, type ListFit } from "./sizingMemory";

// A row's height when the list has no rows to measure yet: the card art's.
const ROW_ESTIMATE_PX = 42;

const px = (value: string): number => {
  const n = Number.parseFloat(value);
  return Number.isFinite(n) ? n : 0;
};
const edges = (style: CSSStyleDeclaration, kind: "padding" | "margin") =>
  px(style.getPropertyValue(`${kind}-top`)) + px(style.getPropertyValue(`${kind}-bottom`));
const borders = (style: CSSStyleDeclaration) => px(style.borderTopWidth) + px(style.borderBottomWidth);

// What lies around the shell's child `body` (the list or the summary), in height, and that child's
// content; undefined when the shell has no such child.
function measureBody(shell: HTMLElement | null, selector: string) {
  const body = shell?.querySelector<HTMLElement>(`:scope > ${selector}`);
  if (!shell || !body) return undefined;
  const shellStyle = getComputedStyle(shell);
  const bodyStyle = getComputedStyle(body);
  let chrome = borders(shellStyle) + edges(shellStyle, "padding") + borders(bodyStyle) + edges(bodyStyle, "padding");
  for (const child of Array.from(shell.children)) {
    if (!(child instanceof HTMLElement) || child === body) continue;
    const style = getComputedStyle(child);
    // The resize handles lie over the edges.
    if (style.position === "absolute" || style.position === "fixed") continue;
    chrome += child.offsetHeight + edges(style, "margin");
  }
  // The content reaches from the body's top (inside its border and padding) to the end of its last
  // part, whatever room the body itself has been given.
  const contentTop = body.getBoundingClientRect().top + px(bodyStyle.borderTopWidth) + px(bodyStyle.paddingTop) - body.scrollTop;
  const last = body.lastElementChild;
  const end = last ? last.getBoundingClientRect().bottom + px(getComputedStyle(last).marginBottom) : contentTop;
  const content = end - contentTop;
  // Nothing laid out (a page not drawn) is nothing to fit to.
  if (!(content > 0)) return undefined;
  return { body, contentTop, chrome, content };
}

// The fit of the shell's card list, or undefined when the shell shows no list (the summary, say).
export function measureListFit(shell: HTMLElement | null): ListFit | undefined {
  const measured = measureBody(shell, ".overlay-body-list");
  if (!measured) return undefined;
  const { body: list, contentTop, chrome, content } = measured;
  const rows = list.querySelectorAll<HTMLElement>(".overlay-row");
  const last = rows[Math.min(rows.length, FIT_ROWS) - 1];
  const eightRows = last ? last.getBoundingClientRect().bottom - contentTop : FIT_ROWS * ROW_ESTIMATE_PX;
  return { chrome, content, eightRows };
}

// The fit of a part all of which is wanted; undefined when none is drawn.
function measureWhole(shell: HTMLElement | null, selector: string): ListFit | undefined {
  const measured = measureBody(shell, selector);
  return measured && { chrome: measured.chrome, content: measured.content, eightRows: measured.content };
}

// The fit of the post-match summary, or of the window-mode chooser.
export const measureSummaryFit = (shell: HTMLElement | null) => measureWhole(shell, ".overlay-summary");
export const measureChooserFit = (shell: HTMLElement | null) => measureWhole(shell, ".overlay-chooser");
