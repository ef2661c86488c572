import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { LAYER_COMMANDS, presenceOpenMain, presenceSaveGeometry, presenceSetSize } from "../bridge/companionWindows";
import { listenNative } from "../bridge/events";
import { inDesktopShell } from "../bridge/native";
import { trackerLive } from "../bridge/tracker";
import { useLocale } from "../i18n";
import { DRAG_ATTR } from "./dragRegion";
import { initDragging, layerPosition, layerSize, setCachedPosition, setCachedSize } from "./layerDrag";
import { createMoveSaver } from "./moveSaver";
import { isTracking, readLiveView, type LiveView } from "./payloads";
import { snapAndSave } from "./snapPersist";
import { PresenceMenuPanel, usePresencePrefs } from "./usePresenceChrome";

export const CLICK_TOLERANCE_PX = 5;
export const MENU_GAP_PX = 10;
export const WIDTH_MARGIN_PX = 2;

interface Box {
  width: number;
  height: number;
}

// The badge window's size for the bar and, when open, the menu above it.
export function badgeSize(bar: Box, menu: Box | undefined): Box {
  let width = bar.width;
  let height = bar.height;
  if (menu && menu.height > 1) {
    width = Math.max(bar.width, menu.width);
    height = menu.height + MENU_GAP_PX + bar.height;
  }
  return { width: Math.ceil(width) + WIDTH_MARGIN_PX, height: Math.ceil(height) };
}

// True when a release lies within the click tolerance of its press.
export const withinTolerance = (down: { x: number; y: number } | undefined, x: number, y: number): boolean =>
  !!down && Math.abs(x - down.x) <= CLICK_TOLERANCE_PX && Math.abs(y - down.y) <= CLICK_TOLERANCE_PX;

const inside = (el: Element | null, x: number, y: number) => {
  if (!el) return false;
  const r = el.getBoundingClientRect();
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
};

// The presence badge: whether the tracker follows a match, a button that opens the main window and a
// cog that unfolds the overlay settings above the bar.
export default function PresenceApp() {
  const { prefs, patch } = usePresencePrefs();
  const { t } = useLocale();
  const [live, setLive] = useState<LiveView | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [hovered, setHovered] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const barRef = useRef<HTMLDivElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const markRef = useRef<HTMLButtonElement>(null);
  const cogRef = useRef<HTMLButtonElement>(null);
  const lastSize = useRef("");
  const down = useRef<{ x: number; y: number } | undefined>(undefined);
  const saver = useRef<ReturnType<typeof createMoveSaver> | undefined>(undefined);

  useEffect(() => {
    if (!inDesktopShell()) return;
    let alive = true;
    let eventSeen = false;
    const off = listenNative("tracker:live", (payload) => {
      eventSeen = true;
      setLive(readLiveView(payload));
    });
    void trackerLive().then((answer) => {
      if (alive && !eventSeen) setLive(readLiveView(answer));
    });
    return () => {
      alive = false;
      off();
    };
  }, []);
  const tracking = isTracking(live);

  // One size report per change of the measured size; with a layer the bottom edge stays in place.
  const measure = useCallback(() => {
    const bar = barRef.current?.getBoundingClientRect();
    if (!bar) return;
    const menu = menuRef.current?.getBoundingClientRect();
    const size = badgeSize(bar, menu);
    const text = `${size.width}x${size.height}`;
    if (text === lastSize.current) return;
    lastSize.current = text;
    const pos = layerPosition();
    const old = layerSize();
    const args: Parameters<typeof presenceSetSize>[0] = { width: size.width, height: size.height };
    if (pos && old) {
      const marginX = pos.left;
      const marginY = Math.max(0, pos.top + old.height - size.height);
      setCachedPosition(marginX, marginY);
      args.marginX = marginX;
      args.marginY = marginY;
    }
    setCachedSize(size.width, size.height);
    void presenceSetSize(args);
  }, []);
  useLayoutEffect(() => measure(), [tracking, menuOpen, measure]);
  useEffect(() => {
    const root = rootRef.current;
    if (!root || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => measure());
    observer.observe(root);
    return () => observer.disconnect();
  }, [measure]);

  // Grip drags, layer drags and the click tolerance.
  useEffect(() => {
    const closeAndSave = () => {
      setMenuOpen(false);
      void snapAndSave(presenceSaveGeometry);
    };
    if (inDesktopShell()) {
      saver.current = createMoveSaver(() => void snapAndSave(presenceSaveGeometry));
      void initDragging({ onDragEnd: closeAndSave, ...LAYER_COMMANDS.presence });
    }
    const onDown = (e: PointerEvent) => {
      if (e.button !== 0) return;
      down.current = { x: e.clientX, y: e.clientY };
      const target = e.target instanceof Element ? e.target : null;
      if (target?.closest(".presence-grip")) {
        saver.current?.begin();
        setMenuOpen(false);
      }
    };
    const onUp = (e: PointerEvent) => {
      if (e.button !== 0 || saver.current?.dragging()) return;
      const target = e.target instanceof Element ? e.target : null;
      if (!withinTolerance(down.current, e.clientX, e.clientY) || target?.closest("button")) return;
      if (inside(cogRef.current, e.clientX, e.clientY)) setMenuOpen((o) => !o);
      else if (inside(markRef.current, e.clientX, e.clientY)) void presenceOpenMain();
    };
    document.addEventListener("pointerdown", onDown);
    document.addEventListener("pointerup", onUp);
    return () => {
      saver.current?.release();
      saver.current = undefined;
      document.removeEventListener("pointerdown", onDown);
      document.removeEventListener("pointerup", onUp);
    };
  }, []);

  // While the menu is open, Escape or a press outside the menu and the cog closes it.
  useEffect(() => {
    if (!menuOpen) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setMenuOpen(false);
    };
    const onMouse = (e: MouseEvent) => {
      const target = e.target instanceof Node ? e.target : null;
      if (target && (menuRef.current?.contains(target) || cogRef.current?.contains(target))) return;
      setMenuOpen(false);
    };
    window.addEventListener("keydown", onKey);
    document.addEventListener("mousedown", onMouse);
    return () => {
      window.removeEventListener("keydown", onKey);
      document.removeEventListener("mousedown", onMouse);
    };
  }, [menuOpen]);

  // A button acts on a click only when the press did not travel (a drag that ends on it is no click).
  const clicked = (e: { clientX: number; clientY: number; detail: number }) =>
    e.detail === 0 || withinTolerance(down.current, e.clientX, e.clientY);
  const dim = tracking && !hovered && !menuOpen;
  return (
    <div ref={rootRef} className={`presence-root${dim ? " is-dim" : ""}`} onMouseEnter={() => setHovered(true)} onMouseLeave={() => setHovered(false)}>
      {menuOpen && (
        <div ref={menuRef} className="presence-menu-slot">
          <PresenceMenuPanel prefs={prefs} patch={patch} onRequestClose={() => setMenuOpen(false)} />
        </div>
      )}
      <div ref={barRef} className={`presence-bar${tracking ? " is-tracking" : ""}`}>
        <span className="presence-grip" {...{ [DRAG_ATTR]: "deep" }} title={t("presence.dragTitle")}>
          ⋮⋮
        </span>
        <button
          ref={markRef}
          type="button"
          className="presence-mark"
          title={t("presence.openTitle")}
          onClick={(e) => {
            if (clicked(e)) void presenceOpenMain();
          }}
        >
          <img src="/badge-icon.svg" width={20} height={20} alt="" />
          <span className="presence-dot" aria-hidden="true" />
          <span className="presence-label">{t(tracking ? "presence.tracking" : "presence.running")}</span>
        </button>
        <button
          ref={cogRef}
          type="button"
          className="presence-cog"
          title={t("presence.cogTitle")}
          aria-label={t("presence.cogTitle")}
          aria-expanded={menuOpen}
          onClick={(e) => {
            if (clicked(e)) setMenuOpen((o) => !o);
          }}
        >
          ⚙
        </button>
      </div>
    </div>
  );
}
