// The themes picker at the foot of the sidebar: the current skin's swatches and name, and a panel with
// every skin to choose from.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { SKINS, type Skin } from "../appearance/skins";
import { useLocale } from "../i18n";
import { ThemeShare } from "../share/ThemeShare";
import { useAppStore } from "../store";
import { useLayer } from "./layers";
import "./chrome.css";

function Swatches({ skin }: { skin: Skin }) {
  return (
    <span className="swatches" aria-hidden="true">
      {skin.swatches.map((colour, i) => (
        <span key={i} className="swatch" style={{ background: colour }} />
      ))}
    </span>
  );
}

// The panel's distance from the picker (as the style sheet places it), the room it keeps free at the
// window's top edge, and the least height it keeps in a very short window.
const PANEL_GAP_PX = 6;
const PANEL_MARGIN_PX = 8;
const PANEL_MIN_PX = 160;

export function ThemesPicker() {
  const { t } = useLocale();
  const skinId = useAppStore((s) => s.prefs.skin);
  const setSkin = useAppStore((s) => s.setSkin);
  const [open, setOpen] = useState(false);
  const wrap = useRef<HTMLDivElement | null>(null);
  const panel = useRef<HTMLDivElement | null>(null);
  const toggle = useRef<HTMLButtonElement | null>(null);
  const current: Skin = SKINS.find((s) => s.id === skinId) ?? SKINS[0];
  const close = useCallback(() => {
    setOpen(false);
    toggle.current?.focus();
  }, []);
  useLayer(open, close, panel);

  // The panel opens upwards from the foot of the sidebar; it never grows past the room above the
  // picker, so all of it stays inside the window (it scrolls when the skins need more).
  useLayoutEffect(() => {
    const el = panel.current;
    const at = wrap.current;
    if (!open || !el || !at) return;
    const fit = () => {
      const room = at.getBoundingClientRect().top - PANEL_GAP_PX - PANEL_MARGIN_PX;
      el.style.maxHeight = `${Math.max(PANEL_MIN_PX, Math.min(room, window.innerHeight * 0.7))}px`;
    };
    fit();
    window.addEventListener("resize", fit);
    return () => window.removeEventListener("resize", fit);
  }, [open]);

  useEffect(() => {
    if (!open) return;
    panel.current?.querySelector<HTMLElement>('[aria-selected="true"]')?.focus();
    const onPress = (event: MouseEvent) => {
      if (!wrap.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open]);

  return (
    <div ref={wrap} className="themes-picker">
      <button
        ref={toggle}
        type="button"
        className="themes-picker__toggle"
        title={t("chrome.themesTitle", { name: current.name })}
        aria-expanded={open}
        aria-haspopup="dialog"
        onClick={() => setOpen((o) => !o)}
      >
        <Swatches skin={current} />
        <span className="themes-picker__text">
          <strong>{t("chrome.themes")}</strong>
          <small>{current.name}</small>
        </span>
        <span aria-hidden="true">{open ? "▾" : "▴"}</span>
      </button>
      {open ? (
        <div ref={panel} className="themes-picker__panel" role="dialog" aria-label={t("chrome.themes")}>
          <p className="themes-picker__hint">{t("chrome.themesHint")}</p>
          <div className="themes-picker__list" role="listbox" aria-label={t("chrome.themesAria")}>
            {SKINS.map((skin) => {
              const active = skin.id === current.id;
              return (
                <button
                  key={skin.id}
                  type="button"
                  role="option"
                  aria-selected={active}
                  className={`themes-picker__option${active ? " is-active" : ""}`}
                  title={skin.description}
                  data-skin={skin.id}
                  onClick={() => {
                    setSkin(skin.id);
                    close();
                  }}
                >
                  <Swatches skin={skin} />
                  <span className="themes-picker__text">
                    <strong>{`${skin.name}${active ? " ✓" : ""}`}</strong>
                    <small>{skin.description}</small>
                  </span>
                </button>
              );
            })}
          </div>
          <div className="themes-picker__share">
            <ThemeShare skin={current} />
          </div>
        </div>
      ) : null}
    </div>
  );
}
