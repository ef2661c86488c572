// The two export buttons of My Stats, as status texts.
import { cardFacts } from "./cardFacts";
import { cloudHistory } from "./cloudHistory";
import { failureMessage } from "./errors";
import type { LibraryDeck } from "./deckLibrary";
import { trackerExportCsv } from "../bridge/tracker";

export const CSV_EXPORTING = "Exporting…";
export const DECKLISTS_BUILDING = "Building decklists…";

// Writes the CSV and answers the status text: "Saved to {path}" or the failure.
export async function exportCsvStatus(): Promise<string> {
  try {
    return `Saved to ${await trackerExportCsv()}`;
  } catch (err) {
    return failureMessage(err) || "Export failed.";
  }
}

// Builds and writes the decklist library and answers the status text.
export async function exportDecklistsStatus(decks: readonly LibraryDeck[]): Promise<string> {
  try {
    const [library, cloud] = await Promise.all([
      import("./deckLibrary"),
      cloudHistory()
        .cloudDecksNow()
        .catch(() => new Map()),
    ]);
    const facts = cardFacts();
    const result = await library.buildDeckLibraryExport(decks, cloud, {
      resolve: (ids) => facts.lookupArenaCards(ids),
      textOf: (main, side, cards) => facts.decklistText(main, side, cards),
    });
    if (result.entries.length === 0) return library.emptyLibraryMessage(result);
    const folder = await library.writeDeckLibrary(result.entries);
    return library.deckExportSummary(result, folder);
  } catch (err) {
    return failureMessage(err) || "Export failed.";
  }
}
