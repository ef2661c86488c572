import { useEffect, useRef, useState } from "react";
import { toastMoveMode } from "../bridge/commands";
import { LAYER_COMMANDS, toastDrawn, toastFit, toastPending, toastResetPosition, toastSaveGeometry } from "../bridge/companionWindows";
import { listenNative } from "../bridge/events";
import { inDesktopShell } from "../bridge/native";
import { DRAG_ATTR } from "./dragRegion";
import { useCompanionFrame } from "./frame";
import { initDragging, setCachedPosition } from "./layerDrag";
import { createMoveSaver } from "./moveSaver";
import { closingCommand } from "./overlayPrefs";
import { leaveDelay, readToastPayload, splitToastBody, toastTone, type ToastPayload } from "./payloads";
import { snapAndSave } from "./snapPersist";

function demoToast(): ToastPayload | null {
  const hash = typeof location === "undefined" ? "" : location.hash;
  const q = hash.indexOf("?");
  const params = new URLSearchParams(q >= 0 ? hash.slice(q + 1) : "");
  if (!params.has("demo")) return null;
  const moving = params.has("move");
  return {
    title: "Marrowlight",
    body: moving ? "Drag the grip to place match alerts" : "Win vs Rival · 62% this season · Mythic 95%",
    lingerMs: 60000,
    moving,
  };
}

// The height the alert card needs for its whole text: the card's frame (padding, border) around the
// extent of its lines. The text column is stretched to the window, so its lines are measured, not it.
export function neededCardHeight(card: HTMLElement): number {
  const text = card.querySelector<HTMLElement>(".mlg-toast__text");
  const lines = text ? [...text.children] : [];
  if (!text || lines.length === 0) return card.offsetHeight;
  const top = lines[0].getBoundingClientRect().top;
  const bottom = Math.max(...lines.map((l) => l.getBoundingClientRect().bottom));
  return card.offsetHeight - text.clientHeight + (bottom - top);
}

// The alert window's page: one alert at a time, or the placement preview. The event is subscribed
// before the pending alert is asked for, so an alert emitted before the page loaded still shows; a
// pending answer that arrives after a newer event is dropped.
export default function ToastApp() {
  useCompanionFrame();
  const [toast, setToast] = useState<ToastPayload | null>(() => (inDesktopShell() ? null : demoToast()));
  const [leaving, setLeaving] = useState(false);
  const leaveTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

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
    void toastPending().then((pending) => {
      const next = readToastPayload(pending);
      if (alive && next && !eventSeen) setToast(next);
    });
    return () => {
      alive = false;
      off();
    };
  }, []);

  // Each alert restarts the leave timer; the preview never leaves.
  useEffect(() => {
    if (leaveTimer.current !== undefined) clearTimeout(leaveTimer.current);
    leaveTimer.current = undefined;
    setLeaving(false);
    if (!toast || toast.moving) return;
    leaveTimer.current = setTimeout(() => setLeaving(true), leaveDelay(toast.lingerMs));
    return () => {
      if (leaveTimer.current !== undefined) clearTimeout(leaveTimer.current);
    };
  }, [toast]);

  // Once an alert is on screen (the frame after it was rendered) the native side starts its time; a
  // page that loads late on a busy machine still shows the alert for all of it. The window is asked
  // first for the height that shows the whole card, so that time runs with all of its text in view.
  const card = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!toast || toast.moving || !inDesktopShell()) return;
    const frame = requestAnimationFrame(() => {
      if (card.current) void toastFit(Math.ceil(neededCardHeight(card.current)));
      void toastDrawn();
    });
    return () => cancelAnimationFrame(frame);
  }, [toast]);

  const moving = toast?.moving === true;
  const saver = useRef<ReturnType<typeof createMoveSaver> | undefined>(undefined);
  useEffect(() => {
    if (!moving || !inDesktopShell()) return;
    const s = createMoveSaver(() => void snapAndSave(toastSaveGeometry));
    saver.current = s;
    void initDragging({ onDragEnd: () => void snapAndSave(toastSaveGeometry), ...LAYER_COMMANDS.toast });
    return () => {
      s.release();
      saver.current = undefined;
    };
  }, [moving]);

  if (!toast) return null;
  if (toast.moving) {
    const reset = async () => {
      const at = (await toastResetPosition()) as { x?: unknown; y?: unknown } | null | undefined;
      if (at && typeof at.x === "number" && typeof at.y === "number") setCachedPosition(at.x, at.y);
    };
    return (
      <div className="mlg-toast is-neutral is-moving" role="dialog" aria-label="Match alert">
        <span
          className="mlg-toast__grip"
          {...{ [DRAG_ATTR]: "deep" }}
          title="Drag to move"
          onPointerDown={(e) => {
            if (e.button === 0) saver.current?.begin();
          }}
        >
          ⋮⋮
        </span>
        <div className="mlg-toast__text">
          <div className="mlg-toast__title">Match alert</div>
          <div className="mlg-toast__lead">Drag the grip to place it</div>
        </div>
        <div className="mlg-toast__actions">
          <button type="button" onClick={() => void reset()}>
            Reset
          </button>
          <button type="button" onClick={() => void closingCommand(() => toastMoveMode(false))}>
            Done
          </button>
        </div>
      </div>
    );
  }
  const { lead, rest } = splitToastBody(toast.body);
  const tone = toastTone(lead);
  const classes = ["mlg-toast", `is-${tone}`, rest.length === 0 ? "is-plain" : "", leaving ? "is-leaving" : ""].filter(Boolean).join(" ");
  return (
    <div ref={card} className={classes} role="status">
      <span className="mlg-toast__accent" aria-hidden="true" />
      <div className="mlg-toast__text">
        <div className="mlg-toast__title">{toast.title}</div>
        <div className="mlg-toast__lead">{lead}</div>
        {rest.length > 0 && <div className="mlg-toast__rest">{rest.join(" · ")}</div>}
      </div>
    </div>
  );
}
