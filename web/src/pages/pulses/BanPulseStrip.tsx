// The ban pulse at the top of the Decks page: the Standard and Pioneer ban-list changes not yet seen.
// Opening the Format Hub or dismissing it marks them seen.
import { useLocale } from "../../i18n";
import { useAppStore } from "../../store";
import { banPulseLine } from "./pulseTexts";
import "./pulses.css";

export function BanPulseStrip() {
  const { t } = useLocale();
  const changes = useAppStore((s) => s.banChanges);
  const markBansSeen = useAppStore((s) => s.markBansSeen);
  const openFormatHub = useAppStore((s) => s.openFormatHub);
  if (changes.length === 0) return null;
  return (
    <div className="pulse pulse--bans" role="status">
      <span className="pulse__badge">{t("pulses.banBadge")}</span>
      <span className="pulse__text">
        <strong>{t("pulses.banTitle")}</strong> {banPulseLine(changes)}
      </span>
      <button
        type="button"
        className="pulse__cta"
        onClick={() => {
          markBansSeen();
          openFormatHub("standard");
        }}
      >
        {t("pulses.formatHub")}
      </button>
      <button type="button" className="pulse__close" aria-label={t("pulses.dismissBan")} title="Dismiss" onClick={markBansSeen}>
        ✕
      </button>
    </div>
  );
}

export default BanPulseStrip;
