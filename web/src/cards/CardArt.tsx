// Card art for the decks pages: the image when the card id is known, a lookup by name otherwise, and a
// lettered box when no image can be had. Images load lazily and send no referrer.
import { createContext, useContext, useEffect, useState } from "react";
import { uuid } from "../meta/fields";
import { cardImageUrl, type ImageSize } from "./cardImages";
import { cardService, type CardService } from "./cardService";

// The card service the art components ask; the main window's by default.
export const CardServiceContext = createContext<Pick<CardService, "imageByName" | "imageById">>(cardService);

// The lettered box that stands in for a card's art: the first letter of its name.
export function CardArtFallback({ name, className = "" }: { name: string; className?: string }) {
  const letter = Array.from(name.trim())[0]?.toUpperCase() ?? "?";
  return (
    <span className={`card-art-fallback ${className}`.trim()} title={`${name} (art unavailable)`} role="img" aria-label={`${name} (art unavailable)`}>
      {letter}
    </span>
  );
}

export interface CardArtProps {
  name: string;
  id?: string;
  size?: ImageSize;
  className?: string;
  rounded?: boolean;
}

type ArtState = { kind: "image"; url: string } | { kind: "loading" } | { kind: "fallback" };

function initialState(name: string, id: string | undefined, size: ImageSize): ArtState {
  const url = cardImageUrl(id, size);
  if (url) return { kind: "image", url };
  return name.trim() !== "" ? { kind: "loading" } : { kind: "fallback" };
}

// One card's art at a size (default "small").
export function CardArt({ name, id, size = "small", className = "", rounded = true }: CardArtProps) {
  const service = useContext(CardServiceContext);
  const [state, setState] = useState<ArtState>(() => initialState(name, id, size));
  const classes = `card-art${rounded ? " card-art--rounded" : ""} ${className}`.trim();

  useEffect(() => {
    const start = initialState(name, id, size);
    setState(start);
    if (start.kind !== "loading") return;
    let alive = true;
    service.imageByName(name, size).then(
      (url) => {
        if (alive) setState(url ? { kind: "image", url } : { kind: "fallback" });
      },
      () => {
        if (alive) setState({ kind: "fallback" });
      },
    );
    return () => {
      alive = false;
    };
  }, [name, id, size, service]);

  if (state.kind === "loading") return <span className={`card-art-fallback card-art-loading ${className}`.trim()} title={name} />;
  if (state.kind === "fallback") return <CardArtFallback name={name} className={className} />;
  return (
    <img
      className={classes}
      src={state.url}
      alt={name}
      title={name}
      loading="lazy"
      decoding="async"
      referrerPolicy="no-referrer"
      onError={() => setState({ kind: "fallback" })}
    />
  );
}

export interface ArtCard {
  name: string;
  scryfallId?: string;
}

// The first `max` cards (default 5) as art-crop thumbnails, the first on top.
export function CardArtStrip({ cards, max = 5 }: { cards: readonly ArtCard[]; max?: number }) {
  const shown = cards.slice(0, Math.max(0, max));
  return (
    <span className="card-art-strip">
      {shown.map((card, i) => (
        <span key={`${card.name}-${i}`} className="card-art-strip__item" style={{ zIndex: shown.length - i }}>
          <CardArt name={card.name} id={card.scryfallId} size="art_crop" />
        </span>
      ))}
    </span>
  );
}

export interface SetCardImageProps {
  id: string;
  name: string;
  size?: ImageSize;
  imageVersion?: string;
  className?: string;
  lazy?: boolean;
}

// A set gallery card: the versioned image; on a broken image the service is asked once for the
// card's current image, and a second failure shows the lettered box.
export function SetCardImage({ id, name, size = "normal", imageVersion, className = "", lazy = true }: SetCardImageProps) {
  const service = useContext(CardServiceContext);
  const first = cardImageUrl(id, size, imageVersion);
  const [url, setUrl] = useState<string | undefined>(first);
  const [retried, setRetried] = useState(false);

  useEffect(() => {
    setUrl(cardImageUrl(id, size, imageVersion));
    setRetried(false);
  }, [id, size, imageVersion]);

  const onError = () => {
    if (retried || uuid(id) === undefined) {
      setUrl(undefined);
      return;
    }
    setRetried(true);
    const current = url;
    service.imageById(id, size).then(
      (fresh) => setUrl(fresh && fresh !== current ? fresh : undefined),
      () => setUrl(undefined),
    );
  };

  if (!url) return <CardArtFallback name={name} className={className} />;
  return (
    <img
      className={`set-card-image ${className}`.trim()}
      src={url}
      alt={name}
      title={name}
      loading={lazy ? "lazy" : "eager"}
      decoding="async"
      referrerPolicy="no-referrer"
      onError={onError}
    />
  );
}
