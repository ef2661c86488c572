// The session wrap banner on the Decks page.
import { useEffect, useMemo, useState } from "react";
import { useAppStore } from "../../store";
import { sessionCaption } from "../../share/captions";
import { renderRecapCard } from "../../share/cards/recapCard";
import { standardShareOptions } from "../../share/delivery";
import { ShareMenu } from "../../share/ShareMenu";
import { shareCard } from "../../share/shareCard";
import { dismissWrap, readDismissedWraps, sessionWrap, wrapDetail, wrapTitle } from "./sessionWrap";
import "./session.css";

export const SESSION_KICKER = "Session wrap · tracked on this PC";
export const SESSION_FILE = "marrowlight-session.png";

export default function SessionWrap() {
  const matches = useAppStore((s) => s.trackerMatches);
  const [now, setNow] = useState(Date.now);
  const [dismissed, setDismissed] = useState(readDismissedWraps);
  const { wrap, waitMs } = useMemo(() => sessionWrap(matches, now), [matches, now]);
  // A session still going is looked at again when its quiet time is up.
  useEffect(() => {
    if (waitMs === null) return;
    const timer = setTimeout(() => setNow(Date.now()), Math.max(1000, waitMs));
    return () => clearTimeout(timer);
  }, [waitMs, now]);
  useEffect(() => {
    setNow(Date.now());
  }, [matches]);
  if (!wrap || dismissed.includes(wrap.key)) return null;
  const share = (id: string) => shareCard(id, () => renderRecapCard(wrap.stats, SESSION_KICKER, "session"), SESSION_FILE, sessionCaption(wrap.stats));
  const dismiss = () => {
    dismissWrap(wrap.key);
    setDismissed(readDismissedWraps());
  };
  return (
    <section className="session-wrap" data-wrap={wrap.key}>
      <div>
        <p className="eyebrow">Session complete</p>
        <h3>{wrapTitle(wrap)}</h3>
        <p className="muted">{wrapDetail(wrap)}</p>
      </div>
      <div className="session-wrap__actions">
        <ShareMenu label="Share session" hint="PNG card — save, Discord, or X" options={standardShareOptions("this ladder block")} look="primary" onPick={share} />
        <button type="button" className="btn btn--ghost btn--small" onClick={dismiss}>
          Dismiss
        </button>
      </div>
    </section>
  );
}
