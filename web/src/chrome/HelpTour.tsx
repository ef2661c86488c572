// The help tour: a dialog with one section per topic, opened by the store's `helpOpen`. The section
// last viewed stays current while the main window is loaded.
import { useCallback, useEffect, useRef, useState } from "react";
import { t, useLocale } from "../i18n";
import { useAppStore } from "../store";
import { helpSeen, markHelpSeen } from "./helpSeen";
import { HELP_SECTIONS } from "./helpSections";
import { useLayer } from "./layers";
import "./chrome.css";

export const TOUR_FIRST_OPEN_MS = 900;

// Opens the tour by itself once, a moment after the shell first mounts.
export function useFirstStartTour(): void {
  useEffect(() => {
    if (helpSeen()) return;
    const timer = setTimeout(() => {
      markHelpSeen();
      useAppStore.getState().setHelpOpen(true);
    }, TOUR_FIRST_OPEN_MS);
    return () => clearTimeout(timer);
  }, []);
}

export function HelpTour() {
  useLocale();
  const open = useAppStore((s) => s.helpOpen);
  const setHelpOpen = useAppStore((s) => s.setHelpOpen);
  const setPage = useAppStore((s) => s.setPage);
  const [current, setCurrent] = useState(0);
  const dialog = useRef<HTMLDivElement | null>(null);
  const close = useCallback(() => setHelpOpen(false), [setHelpOpen]);
  useLayer(open, close, dialog);

  useEffect(() => {
    if (!open) return;
    const before = document.activeElement as HTMLElement | null;
    dialog.current?.querySelector<HTMLElement>(".help-tour__close")?.focus();
    return () => {
      if (before && before.isConnected && typeof before.focus === "function") before.focus();
    };
  }, [open]);

  if (!open) return null;
  const section = HELP_SECTIONS[current]!;
  const last = current === HELP_SECTIONS.length - 1;
  return (
    <div
      className="layer-backdrop help-tour-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) close();
      }}
    >
      <div ref={dialog} className="help-tour" role="dialog" aria-modal="true" aria-label="Help and tour">
        <header className="help-tour__head">
          <h2>{t("help.title")}</h2>
          <button type="button" className="btn help-tour__close" aria-label={t("help.close")} onClick={close}>
            {`✕ ${t("common.close")}`}
          </button>
        </header>
        <div className="help-tour__main">
          <nav className="help-tour__topics" aria-label="Help topics">
            {HELP_SECTIONS.map((s, i) => (
              <button
                key={s.id}
                type="button"
                className={`help-tour__topic${i === current ? " is-active" : ""}`}
                aria-current={i === current ? "true" : undefined}
                onClick={() => setCurrent(i)}
              >
                {s.label}
              </button>
            ))}
          </nav>
          <section className="help-tour__section" data-section={section.id}>
            <h3>{section.label}</h3>
            <div className="help-tour__body">{section.body}</div>
            {section.page ? (
              <button
                type="button"
                className="btn btn--primary"
                onClick={() => {
                  close();
                  setPage(section.page!);
                }}
              >
                Take me there →
              </button>
            ) : null}
          </section>
        </div>
        <footer className="help-tour__foot">
          <button type="button" className="btn" disabled={current === 0} onClick={() => setCurrent((i) => Math.max(0, i - 1))}>
            {`‹ ${t("help.back")}`}
          </button>
          <span className="help-tour__dots" aria-hidden="true">
            {HELP_SECTIONS.map((s, i) => (
              <span key={s.id} className={`help-tour__dot${i === current ? " is-lit" : ""}`} />
            ))}
          </span>
          <button
            type="button"
            className="btn btn--primary"
            onClick={() => (last ? close() : setCurrent((i) => Math.min(HELP_SECTIONS.length - 1, i + 1)))}
          >
            {last ? "Done — go play" : `${t("help.next")} ›`}
          </button>
        </footer>
      </div>
    </div>
  );
}
