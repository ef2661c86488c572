// The set pulse at the top of the Decks page: the first set reaching the game soon or spoiling, with
// the new cards since the last visit, until it is dismissed (for this page's life, and by its key for
// good: the key changes with the set's next stage).
import { useMemo, useState } from "react";
import { useLocale } from "../../i18n";
import { newCardTotal, setPulseKey, setPulses } from "../../sets/setsModel";
import { setsNow } from "../../sets/setsFeed";
import { readMarker, SPOILER_PULSE_DISMISSED_KEY, writeMarker } from "../../sets/setsMemory";
import { useAppStore } from "../../store";
import { setPulseExtras, setPulseStatus } from "./pulseTexts";
import "./pulses.css";

// Pulses dismissed while the page lives.
const dismissedHere = new Set<string>();

export function SetPulseStrip() {
  const { t } = useLocale();
  const sets = useAppStore((s) => s.sets);
  const newByCode = useAppStore((s) => s.setsNewByCode);
  const setPage = useAppStore((s) => s.setPage);
  const [, setDismissals] = useState(0);
  const pulses = useMemo(() => setPulses(sets, newByCode, setsNow()), [sets, newByCode]);
  const first = pulses[0];
  if (!first) return null;
  const key = setPulseKey(first);
  if (dismissedHere.has(key) || readMarker(SPOILER_PULSE_DISMISSED_KEY) === key) return null;

  const dismiss = () => {
    dismissedHere.add(key);
    writeMarker(SPOILER_PULSE_DISMISSED_KEY, key);
    setDismissals((n) => n + 1);
  };
  const extras = setPulseExtras(first, pulses, newCardTotal(newByCode), t);
  return (
    <div className="pulse pulse--sets" role="status" data-pulse-key={key}>
      <span className="pulse__badge">{t("pulses.setRadar")}</span>
      <span className="pulse__text">
        <strong>{first.name}</strong> {setPulseStatus(first, t)}
        {extras.map((extra) => ` · ${extra}`).join("")}
      </span>
      <button
        type="button"
        className="pulse__cta"
        onClick={() => {
          dismiss();
          setPage("sets");
        }}
      >
        {t("pulses.openSets")}
      </button>
      <button type="button" className="pulse__close" aria-label={t("pulses.dismissRadar")} title="Dismiss" onClick={dismiss}>
        ✕
      </button>
    </div>
  );
}

export default SetPulseStrip;
