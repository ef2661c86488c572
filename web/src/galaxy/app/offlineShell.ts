// The offline shell of the galaxy run by itself in a browser: its service worker, registered from the
// page's folder with that folder as scope. Never inside the main window (framed, or on the app's own
// scheme); a failed registration changes nothing.
import { isFramed } from "./framed";

export function shouldRegister(win: Window): boolean {
  const { protocol } = win.location;
  return !isFramed(win) && (protocol === "http:" || protocol === "https:") && "serviceWorker" in win.navigator;
}

export function registerOfflineShell(win: Window): void {
  if (!shouldRegister(win)) return;
  const scope = new URL("./", win.location.href).href;
  win.navigator.serviceWorker.register(new URL("sw.js", scope).href, { scope }).catch(() => {});
}
