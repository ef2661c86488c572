// Places on My Stats that other features fill: the deck detail of a picked deck and the paste panel.
// An empty slot shows My Stats' own simple deck view, or nothing for the paste panel.
import type { ComponentType } from "react";
import type { DeckSummary } from "./deckSummaries";

export interface DeckDetailProps {
  deck: DeckSummary;
  onBack(): void;
  // The fresh-run table the page keeps, and how a start or end of a run hands back the new one.
  runs?: ReadonlyMap<string, number>;
  onRunsChange?(runs: Map<string, number>): void;
  now?: number;
  // What My Stats' own filters keep ("This season"), or null when they keep every match: the detail
  // counts every match of the deck and says so beside it.
  listFilter?: string | null;
}

export const statsSlots: {
  deckDetail: ComponentType<DeckDetailProps> | null;
  pastePanel: ComponentType | null;
} = { deckDetail: null, pastePanel: null };
