// Elements that move their window carry the drag-region attribute. A primary-button press on one
// starts the window's own move drag, unless a layer drag handles it.
import { startWindowDrag } from "../bridge/window";

export const DRAG_ATTR = "data-mlg-drag-region";

const INTERACTIVE_TAGS = new Set(["A", "BUTTON", "INPUT", "SELECT", "TEXTAREA", "LABEL", "SUMMARY"]);
const INTERACTIVE_ROLES = new Set(["button", "link", "menuitem", "tab", "checkbox", "radio", "switch", "option"]);

function isInteractive(el: Element): boolean {
  if (INTERACTIVE_TAGS.has(el.tagName.toUpperCase())) return true;
  const editable = el.getAttribute("contenteditable");
  if (editable !== null && editable !== "false") return true;
  const tabindex = el.getAttribute("tabindex");
  if (tabindex !== null && tabindex !== "-1") return true;
  const role = el.getAttribute("role");
  return role !== null && INTERACTIVE_ROLES.has(role.toLowerCase());
}

// True when the event began on a drag region: walking out from the target, an interactive element
// without the attribute ends the walk; "deep" covers its children, "" and "true" only the element
// itself, "false" nothing.
export function onDragRegion(event: Event): boolean {
  const target = event.target;
  const path = typeof event.composedPath === "function" ? event.composedPath() : [];
  for (const node of path) {
    if (!(node instanceof Element)) continue;
    const value = node.getAttribute(DRAG_ATTR);
    if (value === null) {
      if (isInteractive(node)) return false;
      continue;
    }
    if (value === "false") return false;
    if (value === "deep") return true;
    if (value === "" || value === "true") return node === target;
    return false;
  }
  return false;
}

let layerActive: () => boolean = () => false;

// Lets the layer drag say when it moves the window itself (then no native move drag starts).
export function setLayerDragActive(active: () => boolean): void {
  layerActive = active;
}

function onPointerDown(event: PointerEvent): void {
  if (event.button !== 0 || layerActive() || !onDragRegion(event)) return;
  void startWindowDrag();
}

let installed = 0;

// Starts the window's move drag from drag regions while any caller holds it; answers the release.
export function installDragRegions(): () => void {
  if (installed++ === 0) document.addEventListener("pointerdown", onPointerDown);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    if (--installed === 0) document.removeEventListener("pointerdown", onPointerDown);
  };
}
