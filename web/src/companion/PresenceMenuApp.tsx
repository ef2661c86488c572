import { callCommand } from "../bridge/commands";
import { useLocale } from "../i18n";
import { useCompanionFrame } from "./frame";

// The badge menu in a window of its own; for now its head with the close button.
export default function PresenceMenuApp() {
  useCompanionFrame();
  const { t } = useLocale();
  return (
    <div className="presence-menu is-window" role="dialog" aria-label={t("presence.title")}>
      <div className="presence-menu__head">
        <span>{t("presence.title")}</span>
        <button type="button" aria-label={t("presence.close")} title={t("presence.close")} onClick={() => void callCommand("presence_close_menu")}>
          ×
        </button>
      </div>
    </div>
  );
}
