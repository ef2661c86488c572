// The ban pulse at the top of the Decks page: the Standard and Pioneer ban-list changes not yet seen.
// Opening the Format Hub or dismissing it marks them seen.
import { useLocale } from "../../i18n";
import { useAppStore } from "../../store";
import { PulseStrip } from "./PulseStrip";
import { banPulseLine } from "./pulseTexts";

export function BanPulseStrip() {
  const { t } = useLocale();
  const changes = useAppStore((s) => s.banChanges);
  const markBansSeen = useAppStore((s) => s.markBansSeen);
  const openFormatHub = useAppStore((s) => s.openFormatHub);
  if (changes.length === 0) return null;
  return (
    <PulseStrip
      kind="bans"
      badge={t("pulses.banBadge")}
      action={t("pulses.formatHub")}
      onAction={() => {
        markBansSeen();
        openFormatHub("standard");
      }}
      dismissLabel={t("pulses.dismissBan")}
      onDismiss={markBansSeen}
    >
      <strong>{t("pulses.banTitle")}</strong> {banPulseLine(changes, t)}
    </PulseStrip>
  );
}

export default BanPulseStrip;
