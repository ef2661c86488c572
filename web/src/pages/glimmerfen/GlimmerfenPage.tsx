// The card galaxy inside the main window: the galaxy's own page in a frame, its start watched (ready,
// failed, or silent for 45 s), Retry, the immersive mode that fills the window, and the player's own
// cards lit in it.
import { createContext, useCallback, useContext, useEffect, useRef, useState } from "react";
import { openExternal } from "../../bridge/openExternal";
import { resolveArenaCardNames } from "../../cards/arena";
import { useLocale } from "../../i18n";
import { useAppStore } from "../../store";
import { BOOT_TIMEOUT_MS, GALAXY_SOURCE, distinctNames, frameAddress, frameMessage, playedCardIds, queryNamesCards } from "./galaxyFrame";

export interface GlimmerfenServices {
  resolveNames(ids: readonly number[]): Promise<ReadonlyMap<number, string>>;
  openExternal(url: string): Promise<void>;
}

const defaultServices: GlimmerfenServices = { resolveNames: resolveArenaCardNames, openExternal };
export const GlimmerfenServicesContext = createContext<GlimmerfenServices>(defaultServices);

// A build without a star catalogue is "failed" too, told apart: Retry cannot bring the stars there.
type BootState = { kind: "booting" } | { kind: "ready" } | { kind: "failed"; message: string; noCatalogue: boolean };

const IMMERSIVE_CLASS = "app-shell--immersive";

// The page shell's immersive class while `on`; Escape leaves, caught before other handlers, on the
// main window and, since keys go to the focused frame, on the frame's window too (same origin).
function useImmersive(root: React.RefObject<HTMLElement | null>, frame: React.RefObject<HTMLIFrameElement | null>) {
  const [on, setOn] = useState(false);
  useEffect(() => {
    const shell = root.current?.closest(".app-shell");
    if (!shell || !on) return;
    shell.classList.add(IMMERSIVE_CLASS);
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      setOn(false);
    };
    window.addEventListener("keydown", onKey, true);
    let inner: Window | null = null;
    const listenInside = () => {
      inner?.removeEventListener("keydown", onKey, true);
      try {
        inner = frame.current?.contentWindow ?? null;
        inner?.addEventListener("keydown", onKey, true);
      } catch {
        inner = null;
      }
    };
    listenInside();
    const frameElement = frame.current;
    frameElement?.addEventListener("load", listenInside);
    return () => {
      shell.classList.remove(IMMERSIVE_CLASS);
      window.removeEventListener("keydown", onKey, true);
      frameElement?.removeEventListener("load", listenInside);
      try {
        inner?.removeEventListener("keydown", onKey, true);
      } catch {
        // A frame that went away takes its listener with it.
      }
    };
  }, [on, root, frame]);
  return [on, setOn] as const;
}

export default function GlimmerfenPage() {
  const { t } = useLocale();
  const services = useContext(GlimmerfenServicesContext);
  const query = useAppStore((s) => s.glimmerfenQuery);
  const matches = useAppStore((s) => s.trackerMatches);
  const [retry, setRetry] = useState(0);
  const [state, setState] = useState<BootState>({ kind: "booting" });
  const root = useRef<HTMLElement | null>(null);
  const frame = useRef<HTMLIFrameElement | null>(null);
  const [immersive, setImmersive] = useImmersive(root, frame);
  const address = frameAddress(query);

  useEffect(() => {
    setState({ kind: "booting" });
    const onMessage = (event: MessageEvent) => {
      const message = frameMessage(event, frame.current?.contentWindow ?? null, window.location.origin);
      if (!message) return;
      if (message.type === "ready") setState({ kind: "ready" });
      else if (message.type === "error") setState({ kind: "failed", message: message.message, noCatalogue: message.noCatalogue });
      else void services.openExternal(message.url).catch(() => {});
    };
    window.addEventListener("message", onMessage);
    const timer = window.setTimeout(() => setState((s) => (s.kind === "booting" ? { kind: "failed", message: "", noCatalogue: false } : s)), BOOT_TIMEOUT_MS);
    return () => {
      window.removeEventListener("message", onMessage);
      window.clearTimeout(timer);
    };
  }, [address, retry, services]);

  // The player's own cards, lit once the galaxy is up and again when the history changes; a newer
  // run's names replace an older run's, which then posts nothing.
  const ready = state.kind === "ready";
  const ownCards = !queryNamesCards(query);
  useEffect(() => {
    if (!ready || !ownCards) return;
    const ids = playedCardIds(matches);
    if (ids.length === 0) return;
    let current = true;
    services
      .resolveNames(ids)
      .then((names) => {
        const target = frame.current?.contentWindow;
        if (!current || !target) return;
        target.postMessage({ source: GALAXY_SOURCE, type: "highlight", names: distinctNames(ids, names) }, window.location.origin);
      })
      .catch(() => {});
    return () => {
      current = false;
    };
  }, [ready, ownCards, matches, services]);

  const again = useCallback(() => setRetry((n) => n + 1), []);

  return (
    <section ref={root} className="glimmerfen-page" data-state={state.kind}>
      {/* The page's own control sits in a strip above the frame: laid over the frame it would cover the
          galaxy's own corner controls, whatever size the window has. */}
      <div className="glimmerfen-bar">
        <button
          type="button"
          className="btn btn--small glimmerfen-expand"
          aria-pressed={immersive}
          title={t(immersive ? "glimmerfen.collapseHint" : "glimmerfen.expandHint")}
          onClick={() => setImmersive((v) => !v)}
        >
          {t(immersive ? "glimmerfen.collapse" : "glimmerfen.expand")}
        </button>
      </div>
      <iframe key={`${address}#${retry}`} ref={frame} className="glimmerfen-frame" src={address} title={t("glimmerfen.title")} />
      {state.kind === "failed" && state.noCatalogue ? (
        <div className="glimmerfen-failed glimmerfen-failed--no-catalogue" role="alert">
          <h2>{t("glimmerfen.noCatalogueTitle")}</h2>
          <p>{t("glimmerfen.noCatalogue")}</p>
        </div>
      ) : state.kind === "failed" ? (
        <div className="glimmerfen-failed" role="alert">
          <h2>{t("glimmerfen.failed")}</h2>
          <p>{state.message || t("glimmerfen.missing")}</p>
          <button type="button" className="btn btn--primary" onClick={again}>
            {t("glimmerfen.retry")}
          </button>
        </div>
      ) : null}
    </section>
  );
}
