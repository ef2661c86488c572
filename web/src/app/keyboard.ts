import { pageForDigit } from "./pages";

export interface KeyLike {
  key: string;
  altKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
}

// Whether the focus is where the user types: a text field, a text area, a selection list or an
// editable element.
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).tagName !== "string") return false;
  const el = target as HTMLElement;
  const tag = el.tagName.toLowerCase();
  if (tag === "textarea" || tag === "select") return true;
  if (tag === "input") {
    const type = ((el as HTMLInputElement).type || "text").toLowerCase();
    return !["button", "checkbox", "radio", "range", "reset", "submit", "color", "file", "image"].includes(type);
  }
  return el.isContentEditable === true || el.getAttribute?.("contenteditable") === "true";
}

export type ShellKey = { action: "page"; page: string } | { action: "fullscreen" } | { action: "palette" } | null;

// What a key press on the main window does.
export function shellKeyAction(event: KeyLike, target: EventTarget | null): ShellKey {
  if (event.key === "F11") return { action: "fullscreen" };
  if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "k") return { action: "palette" };
  if (event.altKey || event.ctrlKey || event.metaKey || isTypingTarget(target)) return null;
  const page = pageForDigit(event.key);
  return page ? { action: "page", page } : null;
}
