import { useEffect, useState } from "react";
import { askCommand } from "../bridge/commands";
import { listenNative } from "../bridge/events";
import { inDesktopShell } from "../bridge/native";
import { useCompanionFrame } from "./frame";
import { readToastPayload, type ToastPayload } from "./payloads";

// The alert window's page: one alert at a time. The event is subscribed before the pending alert is
// asked for, so an alert emitted before the page loaded still shows; a pending answer that arrives
// after a newer event is dropped.
export default function ToastApp() {
  useCompanionFrame();
  const [toast, setToast] = useState<ToastPayload | null>(null);
  useEffect(() => {
    if (!inDesktopShell()) return;
    let alive = true;
    let eventSeen = false;
    const off = listenNative("mlg:toast", (payload) => {
      const next = readToastPayload(payload);
      if (!next) return;
      eventSeen = true;
      setToast(next);
    });
    void askCommand<unknown>("toast_pending").then((pending) => {
      const next = readToastPayload(pending);
      if (alive && next && !eventSeen) setToast(next);
    });
    return () => {
      alive = false;
      off();
    };
  }, []);
  if (!toast) return null;
  return (
    <div className={`mlg-toast${toast.moving ? " is-moving" : ""}`} role="status">
      <div className="mlg-toast__title">{toast.title}</div>
      <div className="mlg-toast__body">{toast.body}</div>
    </div>
  );
}
