// A gallery's grid of cards. The cards come in blocks; a block is laid out, and its images asked for,
// only once it comes near the view, and until then holds the room its rows will take, so the page
// keeps its length and scrolling stays put. Images load lazily inside a box of the card's shape.
import { useLayoutEffect, useRef, useState } from "react";
import { SetCardImage } from "../../cards/CardArt";
import { useLocale } from "../../i18n";
import type { CardRecord } from "../../meta/setsReader";
import { formatSetDate } from "../../sets/setDates";
import { legalityLine, rarityClass } from "./galleryModel";
import { useSeen } from "./useSeen";

// Rows of cards per block: a block is a whole number of rows, so no gap opens between blocks.
export const GRID_BLOCK_ROWS = 4;
const CELL_MIN_WIDTH = 168;
const CELL_GAP = 10;
// A card image is 488 × 680; the caption under it takes about this much more.
const CARD_RATIO = 680 / 488;
const CAPTION_HEIGHT = 64;

interface GridLayout {
  columns: number;
  rowHeight: number;
}

function layoutFor(width: number): GridLayout {
  const columns = Math.max(1, Math.floor((width + CELL_GAP) / (CELL_MIN_WIDTH + CELL_GAP)));
  const cell = (width - CELL_GAP * (columns - 1)) / columns;
  return { columns, rowHeight: Math.max(CELL_MIN_WIDTH, cell) * CARD_RATIO + CAPTION_HEIGHT + CELL_GAP };
}

export interface GridProps {
  cards: readonly CardRecord[];
  newIds: ReadonlySet<string>;
  coming: boolean;
  onOpen(card: CardRecord): void;
}

function Cell({ card, isNew, coming, onOpen }: { card: CardRecord; isNew: boolean; coming: boolean; onOpen(card: CardRecord): void }) {
  const { locale } = useLocale();
  const facts = [card.collectorNumber ? `#${card.collectorNumber}` : "", card.cmc !== undefined ? String(card.cmc) : "", card.spoiledAt ? formatSetDate(card.spoiledAt, locale) : ""].filter(Boolean);
  return (
    <button type="button" className="gallery-cell" onClick={() => onOpen(card)} data-card-id={card.scryfallId ?? ""}>
      <span className="gallery-cell__art">
        {isNew ? <span className="gallery-cell__new">New</span> : null}
        {card.scryfallId ? (
          <SetCardImage id={card.scryfallId} name={card.name} size="normal" imageVersion={card.imageVersion} />
        ) : (
          <span className="card-art-fallback" title={`${card.name} (art unavailable)`}>
            {Array.from(card.name)[0]?.toUpperCase()}
          </span>
        )}
      </span>
      <span className="gallery-cell__facts">
        <span className={`rarity-mark ${rarityClass(card)}`} aria-hidden="true" />
        {facts.join(" · ")}
      </span>
      <span className="gallery-cell__name">{card.name}</span>
      <span className="gallery-cell__legal">{legalityLine(card, coming)}</span>
    </button>
  );
}

function Block({ cards, first, layout, ...rest }: GridProps & { first: boolean; layout: GridLayout }) {
  const ref = useRef<HTMLDivElement | null>(null);
  const seen = useSeen(ref, first);
  if (!seen) {
    const rows = Math.ceil(cards.length / layout.columns);
    return <div ref={ref} className="gallery-block gallery-block--waiting" style={{ height: `${rows * layout.rowHeight}px` }} />;
  }
  return (
    <div ref={ref} className="gallery-block">
      {cards.map((card, i) => (
        <Cell key={`${card.scryfallId ?? card.name}-${i}`} card={card} isNew={card.scryfallId !== undefined && rest.newIds.has(card.scryfallId)} coming={rest.coming} onOpen={rest.onOpen} />
      ))}
    </div>
  );
}

export function GalleryGrid(props: GridProps) {
  const ref = useRef<HTMLDivElement | null>(null);
  const [layout, setLayout] = useState<GridLayout>(() => layoutFor(1000));
  useLayoutEffect(() => {
    const measure = () => {
      const width = ref.current?.clientWidth ?? 0;
      if (width > 0) setLayout(layoutFor(width));
    };
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, []);
  const perBlock = layout.columns * GRID_BLOCK_ROWS;
  const blocks: CardRecord[][] = [];
  for (let i = 0; i < props.cards.length; i += perBlock) blocks.push(props.cards.slice(i, i + perBlock));
  return (
    <div ref={ref} className="gallery-grid" style={{ ["--gallery-columns" as string]: String(layout.columns) }}>
      {blocks.map((cards, i) => (
        <Block key={i} {...props} cards={cards} first={i === 0} layout={layout} />
      ))}
    </div>
  );
}
