// Whether the galaxy runs inside another page's frame (the main window's galaxy page) or by itself.

// A top window that cannot even be compared (another origin's) counts as framed.
export function isFramed(win: Window): boolean {
  try {
    return win.top !== win.self;
  } catch {
    return true;
  }
}

let framedOnce: boolean | undefined;

// This page's answer, worked out once.
export function framed(): boolean {
  if (framedOnce === undefined) framedOnce = typeof window !== "undefined" && isFramed(window);
  return framedOnce;
}

// The page's own origin, or null for an opaque one: messages are sent to, and taken from, this origin
// only.
export function ownOrigin(win: Window): string | null {
  const origin = win.location.origin;
  return origin && origin !== "null" ? origin : null;
}
