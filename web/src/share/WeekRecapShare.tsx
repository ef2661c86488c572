// "Share week recap" on My Stats: the recap card of the last 7 days.
import { useState } from "react";
import { useAppStore } from "../store";
import { last7Days, periodSummary, weekLabel } from "../tracker/periods";
import { weekCaption } from "./captions";
import { renderRecapCard } from "./cards/recapCard";
import { standardShareOptions } from "./delivery";
import { ShareMenu } from "./ShareMenu";
import { shareCard } from "./shareCard";

export const WEEK_KICKER = "Weekly recap · tracked on this PC";
export const WEEK_FILE = "marrowlight-recap.png";

export function WeekRecapShare() {
  const [drawing, setDrawing] = useState<string | null>(null);
  const share = (id: string) => {
    const summary = periodSummary(useAppStore.getState().trackerMatches, last7Days(Date.now()));
    setDrawing(`${weekLabel(summary)} — rendering…`);
    return shareCard(id, () => renderRecapCard(summary, WEEK_KICKER), WEEK_FILE, weekCaption(summary)).finally(() => setDrawing(null));
  };
  return (
    <div className="week-recap-share">
      <ShareMenu label="Share week recap" options={standardShareOptions("local week only")} onPick={share} />
      {drawing ? <span className="muted small">{drawing}</span> : null}
    </div>
  );
}
