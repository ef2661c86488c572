import { useEffect, useState } from "react";
import { askCommand, callCommand } from "../bridge/commands";
import { listenNative } from "../bridge/events";
import { useLocale } from "../i18n";
import { useCompanionFrame } from "./frame";
import { isTracking, readLiveView, type LiveView } from "./payloads";

// The presence badge: whether the tracker follows a match, and a button that opens the main window.
export default function PresenceApp() {
  useCompanionFrame();
  const { t } = useLocale();
  const [live, setLive] = useState<LiveView | null>(null);
  useEffect(() => {
    let alive = true;
    let eventSeen = false;
    const off = listenNative("tracker:live", (payload) => {
      eventSeen = true;
      setLive(readLiveView(payload));
    });
    void askCommand<unknown>("tracker_live").then((answer) => {
      if (alive && !eventSeen) setLive(readLiveView(answer));
    });
    return () => {
      alive = false;
      off();
    };
  }, []);
  const tracking = isTracking(live);
  return (
    <div className={`presence-bar${tracking ? " is-tracking" : ""}`}>
      <button type="button" className="presence-mark" title={t("presence.openTitle")} onClick={() => void callCommand("presence_open_main")}>
        <img src="/app-icon.png" width={20} height={20} alt="" />
        <span className="presence-dot" aria-hidden="true" />
        <span className="presence-label">{tracking ? "tracking" : "running"}</span>
      </button>
    </div>
  );
}
