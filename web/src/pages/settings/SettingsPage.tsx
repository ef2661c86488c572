// The Settings page: the cards of the settings table, each control writing through its store setter.
import { useEffect } from "react";
import { overlayIsEnabled } from "../../bridge/commands";
import { inDesktopShell } from "../../bridge/native";
import { t, useLocale } from "../../i18n";
import { canClickThrough } from "../../shared/os";
import { useAppStore } from "../../store";
import { SETTINGS_CARDS } from "./settingsCards";
import { isShown, type SelectRow, type SettingsRow, type SliderRow, type Text, type ToggleRow, type Where } from "./settingsTable";
import "./settings.css";

const text = (value: Text | undefined): string | undefined =>
  value === undefined ? undefined : typeof value === "string" ? value : t(value.key);

function RowText({ label, description }: { label: Text; description?: Text }) {
  return (
    <span className="settings-row__text">
      <span className="settings-row__label">{text(label)}</span>
      {description ? <small>{text(description)}</small> : null}
    </span>
  );
}

function Toggle({ row }: { row: ToggleRow }) {
  const checked = useAppStore((s) => row.value(s.prefs));
  return (
    <label className="settings-row settings-row--check" data-row={row.id}>
      <input type="checkbox" checked={checked} onChange={(event) => row.set(useAppStore.getState(), event.target.checked)} />
      <RowText label={row.label} description={row.description} />
    </label>
  );
}

function Select({ row }: { row: SelectRow }) {
  const value = useAppStore((s) => row.value(s.prefs));
  return (
    <label className="settings-row" data-row={row.id}>
      <RowText label={row.label} description={row.description} />
      <select value={value} onChange={(event) => row.set(useAppStore.getState(), event.target.value)}>
        {row.options.map((o) => (
          <option key={o.value} value={o.value}>
            {text(o.label)}
          </option>
        ))}
      </select>
    </label>
  );
}

function Slider({ row }: { row: SliderRow }) {
  const value = useAppStore((s) => row.value(s.prefs));
  return (
    <label className="settings-row" data-row={row.id}>
      <RowText label={row.label} description={row.description} />
      <span className="settings-slider">
        <input
          type="range"
          min={row.min}
          max={row.max}
          step={row.step}
          value={value}
          aria-label={row.name}
          onChange={(event) => row.set(useAppStore.getState(), Number(event.target.value))}
        />
        <output>{row.shownValue(value)}</output>
      </span>
    </label>
  );
}

function Row({ row }: { row: SettingsRow }) {
  switch (row.kind) {
    case "toggle":
      return <Toggle row={row} />;
    case "select":
      return <Select row={row} />;
    case "slider":
      return <Slider row={row} />;
    default:
      return <row.Part />;
  }
}

export default function SettingsPage() {
  useLocale();
  const where: Where = { desktop: inDesktopShell(), clickThrough: canClickThrough() };

  // The tray can switch the overlay while this page shows the stored preference.
  useEffect(() => {
    let alive = true;
    void overlayIsEnabled().then((native) => {
      if (!alive || native === undefined) return;
      const state = useAppStore.getState();
      if (native !== state.prefs.overlayEnabled) state.setOverlayEnabled(native);
    });
    return () => {
      alive = false;
    };
  }, []);

  return (
    <div className="settings-page">
      {SETTINGS_CARDS.filter((card) => isShown(card, where)).map((card) => {
        const rows = card.rows.filter((row) => isShown(row, where));
        if (card.id === "head") return rows.map((row) => <Row key={row.id} row={row} />);
        return (
          <section key={card.id} className={`settings-card panel${card.wide ? " settings-card--wide" : ""}`} data-card={card.id} aria-label={text(card.title)}>
            {card.title ? <h3>{text(card.title)}</h3> : null}
            {card.description ? <p className="settings-card__desc">{text(card.description)}</p> : null}
            {rows.map((row) => (
              <Row key={row.id} row={row} />
            ))}
          </section>
        );
      })}
    </div>
  );
}
