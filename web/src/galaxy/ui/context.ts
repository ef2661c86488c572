// What every part of the interface shares: the page, the catalogue, the store and a few calls
// between parts (opening the tour or the settings, the zoom of the layer).
import type { GalaxyStore } from "../app/store";
import type { Universe } from "../data/universe";

export type StorageLike = Pick<Storage, "getItem" | "setItem" | "removeItem">;

export interface Ui {
  doc: Document;
  win: Window;
  root: HTMLElement;
  universe: Universe;
  store: GalaxyStore;
  framed: boolean;
  storage: StorageLike | null;
  /** The layer's zoom now. */
  scale(): number;
  openTour(): void;
  enter(): void;
  openTitle(): void;
  settings: { open(): void; close(): void; toggle(): void; isOpen(): boolean };
  filters: { open(): void; isOpen(): boolean; element(): HTMLElement };
  /** Calls `fn` and undoes it on destroy. */
  keep(stop: () => void): void;
}
