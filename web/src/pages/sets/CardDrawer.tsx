// The gallery's drawers, native modal dialogs: a card's, and an unconfirmed spoiler's. Escape closes;
// the arrow keys and the ‹ › buttons step through the list the gallery shows, wrapping around.
import { useEffect, useRef, type ReactNode } from "react";
import { openExternal } from "../../bridge/openExternal";
import { cardPageUrl, secureImage, webLink } from "../../cards/cardPages";
import { SetCardImage } from "../../cards/CardArt";
import { ManaCost } from "../../decklists/ManaCost";
import { useLocale } from "../../i18n";
import type { CardRecord, FreshSpoiler } from "../../meta/setsReader";
import { formatSetDate } from "../../sets/setDates";
import { useAppStore } from "../../store";
import { legalityState } from "./galleryModel";

interface DrawerFrameProps {
  label: string;
  position: string;
  onStep(delta: number): void;
  onClose(): void;
  children: ReactNode;
}

function DrawerFrame({ label, position, onStep, onClose, children }: DrawerFrameProps) {
  const dialog = useRef<HTMLDialogElement | null>(null);
  const handlers = useRef({ onStep, onClose });
  handlers.current = { onStep, onClose };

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
    el?.querySelector<HTMLElement>(".drawer__close")?.focus();
    return () => {
      if (el?.open) el.close();
      before?.focus();
    };
  }, []);

  return (
    <dialog
      ref={dialog}
      className="card-drawer"
      aria-label={label}
      onCancel={(event) => {
        event.preventDefault();
        handlers.current.onClose();
      }}
      onKeyDown={(event) => {
        if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
          event.preventDefault();
          handlers.current.onStep(event.key === "ArrowLeft" ? -1 : 1);
        }
      }}
      onClick={(event) => {
        if (event.target === event.currentTarget) handlers.current.onClose();
      }}
    >
      <div className="card-drawer__panel">
        <div className="card-drawer__nav">
          <button type="button" className="btn btn--small" title="Previous card (←)" aria-label="Previous card (←)" onClick={() => handlers.current.onStep(-1)}>
            ‹
          </button>
          <span className="card-drawer__position">{position}</span>
          <button type="button" className="btn btn--small" title="Next card (→)" aria-label="Next card (→)" onClick={() => handlers.current.onStep(1)}>
            ›
          </button>
          <button type="button" className="btn btn--small drawer__close" onClick={() => handlers.current.onClose()}>
            Close
          </button>
        </div>
        {children}
      </div>
    </dialog>
  );
}

export interface CardDrawerProps {
  card: CardRecord;
  position: string;
  coming: boolean;
  onStep(delta: number): void;
  onClose(): void;
}

export function CardDrawer({ card, position, coming, onStep, onClose }: CardDrawerProps) {
  const { locale } = useLocale();
  const openFormatHub = useAppStore((s) => s.openFormatHub);
  const oracle = card.oracleText.split(/\r?\n/).filter((line) => line.trim() !== "");
  const page = webLink(card.scryfallUri) ?? cardPageUrl(card.scryfallId);
  return (
    <DrawerFrame label={card.name} position={position} onStep={onStep} onClose={onClose}>
      <div className="card-drawer__body">
        <div className="card-drawer__art">
          {card.scryfallId ? <SetCardImage id={card.scryfallId} name={card.name} size="normal" imageVersion={card.imageVersion} lazy={false} /> : null}
        </div>
        <div className="card-drawer__text">
          <h3>{card.name}</h3>
          <p className="card-drawer__facts">
            {card.collectorNumber ? `#${card.collectorNumber} · ` : ""}
            {card.rarity || "special"} <ManaCost cost={card.manaCost} />
            {card.cmc !== undefined ? ` · MV ${card.cmc}` : ""}
            {card.spoiledAt ? ` · spoiled ${formatSetDate(card.spoiledAt, locale)}` : ""}
          </p>
          <p className="card-drawer__type">{card.typeLine}</p>
          <div className="card-drawer__legal">
            {(["standard", "pioneer"] as const).map((format) => (
              <button key={format} type="button" className="chip" onClick={() => openFormatHub(format)}>
                {format === "standard" ? "Std" : "Pio"} {legalityState(card, format, coming)}
              </button>
            ))}
          </div>
          <div className="card-drawer__oracle">
            {oracle.length > 0 ? oracle.map((line, i) => <p key={i}>{line}</p>) : <p className="muted">No oracle text in feed.</p>}
          </div>
          {page ? (
            <button type="button" className="btn btn--small" onClick={() => void openExternal(page)}>
              Open on Scryfall
            </button>
          ) : null}
        </div>
      </div>
    </DrawerFrame>
  );
}

export interface FreshDrawerProps {
  spoiler: FreshSpoiler;
  position: string;
  onStep(delta: number): void;
  onClose(): void;
}

export function FreshDrawer({ spoiler, position, onStep, onClose }: FreshDrawerProps) {
  const { t, locale } = useLocale();
  const image = secureImage(spoiler.image);
  const source = webLink(spoiler.sourceUrl);
  return (
    <DrawerFrame label={spoiler.name} position={position} onStep={onStep} onClose={onClose}>
      <div className="card-drawer__body">
        <div className="card-drawer__art">{image ? <img src={image} alt={`${spoiler.name} (unverified preview)`} referrerPolicy="no-referrer" /> : null}</div>
        <div className="card-drawer__text">
          <h3>{spoiler.name}</h3>
          <p className="card-drawer__facts">
            <span className="pill pill--unconfirmed">{t("sets.unconfirmed")}</span>
            {spoiler.spoiledAt ? ` · ${formatSetDate(spoiler.spoiledAt, locale)}` : ""}
            {spoiler.source ? ` · ${spoiler.source}` : ""}
          </p>
          <p className="muted">{t("sets.noOracleYet")}</p>
          {source ? (
            <button type="button" className="btn btn--small" onClick={() => void openExternal(source)}>
              {t("sets.openSource")}
            </button>
          ) : null}
        </div>
      </div>
    </DrawerFrame>
  );
}
