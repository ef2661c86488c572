// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { aMatch } from "../testing/matches";
import { setCardFacts, type CardFact, type CardFacts } from "./cardFacts";
import { setCloudHistory } from "./cloudHistory";
import { buildDeckLibraryExport, deckExportSummary, emptyLibraryMessage, type LibraryDeck } from "./deckLibrary";
import { exportDecklistsStatus } from "./exportActions";

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.remove();
  shell = undefined;
  setCardFacts(null);
  setCloudHistory(null);
});

const names = new Map<number, string>([
  [1, "Shock"],
  [2, "Mountain"],
]);
const known = (ids: readonly number[]) => {
  const out = new Map<number, CardFact>();
  for (const id of ids) if (names.has(id)) out.set(id, { grpId: id, name: names.get(id)! });
  return out;
};
const tools = {
  resolve: async (ids: readonly number[]) => ({ cards: known(ids), unavailable: false }),
  textOf: (main: readonly number[], _side: readonly number[], cards: ReadonlyMap<number, CardFact>) => {
    const unresolved = main.filter((id) => !cards.has(id)).length;
    return { text: main.length ? `Deck\n${main.map((id) => `1 ${cards.get(id)?.name ?? "?"}`).join("\n")}` : "", unresolved };
  },
};

describe("decklist library", () => {
  it("skips limited decks, counts missing and unresolved lists, and labels formats", async () => {
    const decks: LibraryDeck[] = [
      { name: "Burn", format: "standard", matches: [aMatch({ deckMain: [] }), aMatch({ deckMain: [1, 2], deckSide: [1] })] },
      { name: "Draft", format: "limited", matches: [aMatch({ deckMain: [1] })] },
      { name: "Lost", format: "pioneer", matches: [aMatch()] },
      { name: "Odd", format: "historic", matches: [aMatch({ deckMain: [1, 99] })] },
      { name: "Cloudy", format: "unknown", matches: [aMatch({ deckHash: "h1" })] },
    ];
    const cloud = new Map([["h1", { main: [2, 2], side: [] }]]);
    const result = await buildDeckLibraryExport(decks, cloud, tools);
    expect(result.entries).toEqual([
      { name: "Burn", format: "Standard", text: "Deck\n1 Shock\n1 Mountain" },
      { name: "Cloudy", format: "", text: "Deck\n1 Mountain\n1 Mountain" },
    ]);
    expect([result.missing, result.unresolved, result.unavailable]).toEqual([1, 1, false]);
    expect(deckExportSummary(result, "/d")).toBe(
      "Saved 2 decks to /d · 1 held back while card names load — try again in a minute · 1 had no stored list (Arena's log rotated before we saw it)",
    );
    expect(deckExportSummary({ ...result, entries: [result.entries[0]], missing: 0, unresolved: 0 }, "/d")).toBe("Saved 1 deck to /d");
  });

  // A minute mends nothing while the card service is out: the held-back decks say so, as the deck
  // detail does.
  it("says the card service could not be reached when that is why decks were held back", async () => {
    const outage = { ...tools, resolve: async (ids: readonly number[]) => ({ cards: known(ids), unavailable: true }) };
    const decks: LibraryDeck[] = [
      { name: "Burn", format: "standard", matches: [aMatch({ deckMain: [1, 2] })] },
      { name: "Odd", format: "historic", matches: [aMatch({ deckMain: [1, 99] })] },
    ];
    const result = await buildDeckLibraryExport(decks, new Map(), outage);
    expect(result.unavailable).toBe(true);
    expect(deckExportSummary(result, "/d")).toBe("Saved 1 deck to /d · 1 held back: card names unavailable — the card service could not be reached");
    expect(emptyLibraryMessage({ ...result, entries: [] })).toBe(
      "Card names unavailable — the card service could not be reached, so no decklist could be written.",
    );
  });

  it.each([
    ["only limited decks", [{ name: "D", format: "limited", matches: [aMatch({ deckMain: [1] })] }], "No stored decklists yet. Play a match and Arena will register one."],
    ["names still unknown", [{ name: "S", format: "standard", matches: [aMatch({ deckMain: [1] })] }], "Still loading card names — try again in a minute."],
  ])("with %s says why nothing was written", async (_name, decks, message) => {
    shell = installFakeShell();
    expect(await exportDecklistsStatus(decks)).toBe(message);
    expect(shell.calls("tracker_export_decklists")).toEqual([]);
  });

  it("writes the files through the tracker and reports the folder, or the failure", async () => {
    shell = installFakeShell();
    setCardFacts({
      resolveArenaCards: async (ids) => known(ids),
      lookupArenaCards: tools.resolve,
      warmCards: async () => {},
      cachedCard: () => undefined,
      settledCard: () => true,
      decklistText: tools.textOf,
      opponentName: () => null,
    } satisfies CardFacts);
    setCloudHistory({
      currentUserId: async () => "u",
      restoreMatchesNow: async () => [],
      deleteBackupMatches: async () => {},
      cloudDecksNow: async () => Promise.reject(new Error("offline")),
    });
    const decks = [{ name: "Burn", format: "standard", matches: [aMatch({ deckMain: [1] })] }];
    shell.answers.set("tracker_export_decklists", "/home/p/Downloads/marrowlight-decks-2026-06-15");
    expect(await exportDecklistsStatus(decks)).toBe("Saved 1 deck to /home/p/Downloads/marrowlight-decks-2026-06-15");
    expect(shell.calls("tracker_export_decklists")).toEqual([{ decks: [{ name: "Burn", format: "Standard", text: "Deck\n1 Shock" }] }]);
    shell.answers.set("tracker_export_decklists", new Error(""));
    expect(await exportDecklistsStatus(decks)).toBe("Export failed.");
  });
});
