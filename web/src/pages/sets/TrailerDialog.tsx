// A set's official trailer in a native modal dialog. The frame holds a page of another site, so it is
// sandboxed: it may run its scripts on its own origin, go fullscreen and open a window after a click
// in it (which the program hands to the browser), but never navigate the program's window.
import { useEffect, useRef } from "react";
import { openExternal } from "../../bridge/openExternal";
import type { Trailer } from "../../meta/setsReader";
import { trailerEmbedUrl, trailerWatchUrl } from "./radarModel";

export const TRAILER_FRAME_SANDBOX = "allow-scripts allow-same-origin allow-presentation allow-popups allow-popups-to-escape-sandbox";
export const TRAILER_FRAME_ALLOW = "accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture; web-share";

function pageProtocol(): string {
  try {
    return typeof location === "undefined" ? "" : location.protocol;
  } catch {
    return "";
  }
}

export function TrailerDialog({ trailer, setName, onClose }: { trailer: Trailer; setName: string; onClose(): void }) {
  const dialog = useRef<HTMLDialogElement | null>(null);
  const panel = useRef<HTMLDivElement | null>(null);
  const close = useRef(onClose);
  close.current = onClose;

  // Opened as a modal on mount (the focus moves into it); on unmount the focus returns where it was.
  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const el = dialog.current;
    if (el && !el.open) {
      try {
        el.showModal();
      } catch {
        el.setAttribute("open", "");
      }
    }
    panel.current?.querySelector<HTMLElement>(".trailer-dialog__close")?.focus();
    return () => {
      if (el?.open) el.close();
      before?.focus();
    };
  }, []);

  const title = trailer.title || `${setName} — Official trailer`;
  return (
    <dialog
      ref={dialog}
      className="trailer-dialog"
      aria-label={title}
      onCancel={(event) => {
        event.preventDefault();
        close.current();
      }}
      onClick={(event) => {
        // A click on the dialog itself (its backdrop), not on the panel, closes it.
        if (event.target === event.currentTarget) close.current();
      }}
    >
      <div className="trailer-dialog__panel" ref={panel}>
        <header className="trailer-dialog__head">
          <div>
            <span className="eyebrow">Official WotC trailer</span>
            <h3>{title}</h3>
            <span className="muted">{setName}</span>
          </div>
          <div className="trailer-dialog__buttons">
            <button type="button" className="btn btn--small" onClick={() => void openExternal(trailerWatchUrl(trailer.youtubeId))}>
              YouTube ↗
            </button>
            <button type="button" className="btn btn--small trailer-dialog__close" aria-label="Close trailer" onClick={() => close.current()}>
              ✕
            </button>
          </div>
        </header>
        <div className="trailer-dialog__frame">
          <iframe
            title={title}
            src={trailerEmbedUrl(trailer.youtubeId, pageProtocol())}
            sandbox={TRAILER_FRAME_SANDBOX}
            allow={TRAILER_FRAME_ALLOW}
            allowFullScreen
            referrerPolicy="strict-origin-when-cross-origin"
          />
        </div>
        <footer className="trailer-dialog__foot muted">Press Esc to close · content from Magic: The Gathering on YouTube</footer>
      </div>
    </dialog>
  );
}
