import { overlaySetPostMatch } from "../bridge/commands";
import { useLocale } from "../i18n";
import { canClickThrough } from "./overlayModel";
import type { OverlayPrefs, OverlayPrefsPatch } from "./overlayPrefs";

// The overlay's quick settings behind the gear: opacity, window mode, density and the bar's extras.
// Each change is stored for every page through `patch`.
export function OverlayQuickMenu(props: {
  prefs: OverlayPrefs;
  expanded: boolean;
  patch: (p: OverlayPrefsPatch) => void;
  onExpanded: (on: boolean) => void;
  onClickThrough: () => void;
}) {
  const { t } = useLocale();
  const { prefs, patch } = props;
  const pct = Math.round(prefs.opacity * 100);
  return (
    <div className="overlay-menu" role="menu" aria-label={t("overlay.menuAria")}>
      <label>
        {t("overlay.opacity")}
        <input
          type="range"
          min={55}
          max={100}
          step={1}
          value={pct}
          aria-label={t("overlay.opacityAria")}
          onChange={(e) => patch({ overlayOpacity: Number(e.currentTarget.value) / 100 })}
        />
      </label>
      <div role="radiogroup" aria-label={t("overlay.windowModeAria")}>
        <button type="button" aria-pressed={prefs.windowMode === "overlay"} onClick={() => patch({ overlayWindowMode: "overlay", overlayWindowModeChosen: true })}>
          {t("overlay.overlay")}
        </button>
        <button type="button" aria-pressed={prefs.windowMode === "companion"} onClick={() => patch({ overlayWindowMode: "companion", overlayWindowModeChosen: true })}>
          {t("overlay.window")}
        </button>
      </div>
      <div role="radiogroup" aria-label={t("overlay.densityAria")}>
        {(["cozy", "compact", "minimal"] as const).map((d) => (
          <button key={d} type="button" aria-pressed={prefs.density === d} onClick={() => patch({ overlayDensity: d })}>
            {t(`overlay.${d}`)}
          </button>
        ))}
      </div>
      <label>
        <input type="checkbox" checked={prefs.idleDim} onChange={(e) => patch({ overlayIdleDim: e.currentTarget.checked })} />
        {t("overlay.idleDim")}
      </label>
      <label>
        <input type="checkbox" checked={props.expanded} onChange={(e) => props.onExpanded(e.currentTarget.checked)} />
        {t("overlay.expandedSave")}
      </label>
      <label>
        <input type="checkbox" checked={prefs.barClock} onChange={(e) => patch({ overlayBarClock: e.currentTarget.checked })} />
        {t("overlay.barClock")}
      </label>
      <label>
        <input type="checkbox" checked={prefs.barRecord} onChange={(e) => patch({ overlayBarRecord: e.currentTarget.checked })} />
        {t("overlay.barRecord")}
      </label>
      <label>
        <input
          type="checkbox"
          checked={prefs.postMatch}
          onChange={(e) => {
            const on = e.currentTarget.checked;
            patch({ overlayPostMatch: on });
            void overlaySetPostMatch(on);
          }}
        />
        {t("overlay.postMatch")}
      </label>
      {prefs.windowMode === "overlay" && canClickThrough() && (
        <button type="button" className="overlay-menu__through" title={t("overlay.clickThroughTitle")} onClick={props.onClickThrough}>
          {t("overlay.clickThrough")} <small>{t("overlay.clickThroughUndo")}</small>
        </button>
      )}
    </div>
  );
}
