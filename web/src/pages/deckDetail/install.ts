// Puts the card module and the deck features into My Stats' places: card facts for the tracker
// views (names, art, decklist text, opponent archetypes), the deck detail and the paste panel, and
// the history's archetype records for the meta pages.
import { PastePanel } from "../../decklists/PastePanel";
import { useAppStore } from "../../store";
import { setCardFacts } from "../../tracker/cardFacts";
import { statsSlots } from "../stats/slots";
import { arenaCardFacts } from "./cardFactsSource";
import { DeckDetail } from "./DeckDetail";
import { installTrackedRecordSource } from "./recordSource";

// Registers everything; calling it again changes nothing.
export function installDeckFeatures(): void {
  installTrackedRecordSource();
  setCardFacts(
    arenaCardFacts(() => {
      const s = useAppStore.getState();
      return { meta: s.meta, mode: s.mode };
    }),
  );
  statsSlots.deckDetail = DeckDetail;
  statsSlots.pastePanel = PastePanel;
}
