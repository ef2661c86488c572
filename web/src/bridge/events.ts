import { native } from "./native";

// Every event the pages listen to: the tracker's ("tracker:…"), the windows' own notifications
// ("mlg://…"), the alert, the main window being shown, deep links and the shared-preference change.
export type NativeEvent =
  | "tracker:live"
  | "tracker:match"
  | "tracker:status"
  | "main:shown"
  | "prefs:overlay"
  | "mlg:toast"
  | "toast:moving"
  | "mlg://focus"
  | "mlg://moved"
  | "mlg://resized"
  | "mlg://composited"
  | "mlg://update-progress"
  | "mlg://download"
  | "deep-link";

export type Unlisten = () => void;
const nothing: Unlisten = () => {};

// Listens to a native event inside the desktop shell; outside it, or when registering fails, the
// answer is a no-op. A throwing handler never reaches the bridge.
export function listenNative(event: NativeEvent, handler: (payload: unknown) => void): Unlisten {
  const bridge = native();
  if (!bridge) return nothing;
  try {
    const off = bridge.listen(event, (payload) => {
      try {
        handler(payload);
      } catch (err) {
        console.error(err);
      }
    });
    return typeof off === "function"
      ? () => {
          try {
            off();
          } catch {
            // Already gone with the page.
          }
        }
      : nothing;
  } catch {
    return nothing;
  }
}

// Calls `handler` whenever the shell reports that this page's window gained the focus. Payloads other
// than a boolean are ignored.
export function onWindowFocus(handler: () => void): Unlisten {
  return listenNative("mlg://focus", (payload) => {
    if (payload === true) handler();
  });
}

// Calls `handler` with every text delivered as a deep link (one or several links per event).
export function onDeepLink(handler: (url: string) => void): Unlisten {
  return listenNative("deep-link", (payload) => {
    const urls = Array.isArray(payload) ? payload : [payload];
    for (const url of urls) if (typeof url === "string" && url !== "") handler(url);
  });
}

// Calls `handler` with the alert's placement state whenever it changes ("toast:moving"); any payload
// other than true reads as false.
export function onToastMoving(handler: (moving: boolean) => void): Unlisten {
  return listenNative("toast:moving", (payload) => handler(payload === true));
}
