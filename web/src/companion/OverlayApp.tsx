import { useEffect, useState } from "react";
import { askCommand } from "../bridge/commands";
import { listenNative } from "../bridge/events";
import { t } from "../i18n";
import { useCompanionFrame } from "./frame";
import { readLiveView, type LiveView } from "./payloads";

// The overlay window's page: the opponent and the phase of the live match; empty and transparent
// while there is nothing to show.
export default function OverlayApp() {
  const prefs = useCompanionFrame();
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
  if (!live || live.phase === "idle") return null;
  return (
    <div className={`overlay-shell density-${prefs.density}`} style={{ opacity: prefs.opacity }}>
      <div className="overlay-bar">
        <span className="overlay-bar__opponent">
          {t("overlay.opponent")}: {live.opponentName ?? "—"}
        </span>
        <span className="overlay-bar__phase">{live.phase}</span>
      </div>
    </div>
  );
}
