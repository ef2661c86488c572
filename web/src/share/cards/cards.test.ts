import { afterEach, describe, expect, it } from "vitest";
import { SKINS } from "../../appearance/skins";
import { groupTrackedMain, type ListCard } from "../../decklists/trackedLists";
import { aMatch } from "../../testing/matches";
import { fakeDocument, fixedMeasure, type FakeDocument } from "../../testing/fakeCanvas";
import { periodSummary } from "../../tracker/periods";
import { createCard, grainPixels, resetAppIcon, type Card } from "../kit";
import { climbCardData, climbFileName, climbLabel, drawClimbCard, renderClimbCard } from "./climbCard";
import { deckListLayout, deckPips, drawDeckCard, type DeckCardData } from "./deckCard";
import { deckWindowFacts } from "./deckCardData";
import { drawMatchupsCard } from "./matchupsCard";
import { drawRecap, renderRecapCard } from "./recapCard";
import { drawThemeCard, renderThemeCard, themeFileName } from "./themeCard";

const realDocument = globalThis.document;
afterEach(() => {
  (globalThis as { document?: unknown }).document = realDocument;
  resetAppIcon();
});

function cardOn(doc: FakeDocument, w: number, h: number): Card {
  const card = createCard(w, h, {}, doc as unknown as Document);
  card.measure = fixedMeasure;
  return card;
}
const texts = (doc: FakeDocument) => doc.canvases[0].context.texts;
const textOf = (doc: FakeDocument) => texts(doc).map((t) => t.text);

// A list of `n` distinct ids: creatures, spells and lands by id, ids above 90000 unresolved.
function list(n: number, side = 0) {
  const main = Array.from({ length: n }, (_, i) => 1000 + i);
  const cards = new Map<number, ListCard>();
  for (const id of main) {
    if (id >= 90000) continue;
    const kind = id % 3;
    cards.set(id, { name: `Card ${id} of a long name`, typeLine: kind === 0 ? "Creature — Elf" : kind === 1 ? "Instant" : "Basic Land — Forest", manaCost: kind === 2 ? "" : "{G}", cmc: kind === 2 ? 0 : 1 });
  }
  return groupTrackedMain(main, Array.from({ length: side }, () => 5), cards);
}

function deckData(fields: Partial<DeckCardData> = {}): DeckCardData {
  return { name: "Golgari Midrange", scope: "all", format: "Standard", facts: deckWindowFacts([aMatch({ myRank: "Gold 2" })]), list: list(12, 3), ...fields };
}

describe("the deck card", () => {
  it("writes +{n} more at y 1246 for a list of 250 cards and nothing of the list below 1222", () => {
    const doc = fakeDocument();
    const data = deckData({ list: list(250) });
    drawDeckCard(cardOn(doc, 1080, 1350), data);
    const more = texts(doc).find((t) => /^\+\d+ more$/.test(t.text));
    expect(more?.y).toBe(1246);
    const listTexts = texts(doc).filter((t) => t.text.startsWith("Card "));
    expect(listTexts.length + Number(more!.text.match(/\d+/)![0])).toBe(250);
    expect(listTexts.every((t) => t.y <= 1222)).toBe(true);
    // A group whose heading would pass the bottom is counted whole.
    const layout = deckListLayout(data.list.groups, 1200);
    expect(layout.more).toBe(250);
    expect([...layout.left, ...layout.right]).toEqual([]);
  });

  it("draws an empty list without rows or a count of more, and no sideboard part", () => {
    const doc = fakeDocument();
    drawDeckCard(cardOn(doc, 1080, 1350), deckData({ list: list(0) }));
    expect(textOf(doc)).toContain("DECKLIST");
    expect(textOf(doc)).toContain("0 cards");
    expect(textOf(doc).some((t) => /more$/.test(t) || /sideboard/.test(t))).toBe(false);
  });

  it("counts the sideboard and mutes unresolved cards", () => {
    const doc = fakeDocument();
    const main = [1000, 1000, 95000];
    drawDeckCard(cardOn(doc, 1080, 1350), deckData({ list: groupTrackedMain(main, [7, 7], new Map([[1000, { name: "Elf", typeLine: "Creature" }]])) }));
    expect(textOf(doc)).toContain("3 cards  ·  +2 sideboard");
    const unresolved = texts(doc).find((t) => t.text === "Card 95000");
    expect(unresolved?.fill).toBe("#9aa38a");
  });

  it.each([
    ["", "Untitled deck"],
    ["<script>x</script> & co", "<script>x</script> & co"],
  ])("titles %j as %j", (name, title) => {
    const doc = fakeDocument();
    drawDeckCard(cardOn(doc, 1080, 1350), deckData({ name }));
    expect(textOf(doc)).toContain(title);
  });

  it("puts a name that needs three lines at 36 px on two, the second cut", () => {
    const doc = fakeDocument();
    drawDeckCard(cardOn(doc, 1080, 1350), deckData({ name: Array(12).fill("abcdefghij").join(" ") }));
    const title = texts(doc).filter((t) => t.font.startsWith("800 36px"));
    expect(title).toHaveLength(2);
    expect(title[1].text.endsWith("…")).toBe(true);
  });

  it.each([
    ["single colours in WUBRG order", ["{G}", "{W}", "{B}{G}", "{U}"], ["w", "u", "g"]],
    ["only multicoloured rows", ["{B}{G}"], ["multi"]],
    ["colourless", ["{2}"], []],
  ])("shows pips for %s", (_, costs, pips) => {
    const cards = new Map<number, ListCard>(costs.map((manaCost, i) => [i + 1, { name: `c${i}`, typeLine: "Instant", manaCost }]));
    expect(deckPips(groupTrackedMain(costs.map((_, i) => i + 1), [], cards).groups)).toEqual(pips);
  });

  it.each([
    ["a rank", [aMatch({ myRank: "Gold 2" }), aMatch({ myRank: "Gold 1" }), aMatch({ myRank: "Gold 3" })], "RANK NOW", "Gold 3"],
    ["a streak, no rank", [aMatch({ result: "win" }), aMatch({ result: "win" })], "FORM", "win streak ×2"],
    ["neither", [aMatch({ result: "loss" })], "WINDOW", "Session"],
  ])("shows its third tile with %s", (_, matches, label, value) => {
    const doc = fakeDocument();
    drawDeckCard(cardOn(doc, 1080, 1350), deckData({ scope: "session", facts: deckWindowFacts(matches) }));
    const all = textOf(doc).join("");
    expect(all).toContain(label);
    expect(textOf(doc)).toContain(value);
  });
});

describe("the other cards", () => {
  it("leaves out matchup rows that do not fit and shows — without decided matches", () => {
    const doc = fakeDocument();
    const rows = Array.from({ length: 30 }, (_, i) => ({ archetype: `Archetype ${i}`, wins: i % 3, losses: i % 2 }));
    drawMatchupsCard(cardOn(doc, 1080, 1350), { deckName: "My deck", wins: 0, losses: 0, rows });
    const shown = textOf(doc).filter((t) => t.startsWith("Archetype "));
    expect(shown.length).toBeGreaterThan(0);
    expect(shown.length).toBeLessThan(30);
    expect(texts(doc).filter((t) => t.text.startsWith("Archetype ")).every((t) => t.y < 1232)).toBe(true);
    expect(textOf(doc)).toContain("No decided matches");
    expect(textOf(doc)).toContain("—");
  });

  it("draws a recap of an empty week with no ring and no best deck", () => {
    const doc = fakeDocument();
    drawRecap(cardOn(doc, 1080, 1080), periodSummary([], { from: 0, to: 1 }));
    expect(textOf(doc)).toContain("No matches this week");
    expect(textOf(doc)).not.toContain("WIN RATE");
    expect(textOf(doc)).not.toContain("BEST DECK");
  });

  it.each([
    ["week", "This week: 75% WR · 3–1"],
    ["session", "This session: 75% WR · 3–1"],
  ] as const)("heads a recap of a %s with that stretch's name", (period, headline) => {
    const doc = fakeDocument();
    const matches = ["win", "win", "loss", "win"].map((result, i) => aMatch({ endedAt: 1000 + i, result }));
    drawRecap(cardOn(doc, 1080, 1080), periodSummary(matches, { from: 0, to: 5000 }), period);
    expect(textOf(doc)).toContain(headline);
  });

  it("draws a skin in its own colours and names its file by id", () => {
    const doc = fakeDocument();
    const chandra = SKINS[1];
    drawThemeCard(cardOn(doc, 1080, 1080), chandra);
    const name = texts(doc).find((t) => t.text === "Chandra");
    expect(name?.fill).toBe(chandra.swatches[2]);
    expect(textOf(doc)).toEqual(expect.arrayContaining(["#1A0806", "#FF6B2C", "#FFC14A", "Chandra Nalaar"]));
    expect(themeFileName(chandra)).toBe("marrowlight-theme-chandra.png");
  });

  it("draws the climb card's path only with two samples, and Window without any", () => {
    const now = Date.UTC(2026, 5, 20);
    const at = Date.UTC(2026, 5, 10);
    const ranked = [aMatch({ endedAt: at + 2, myRank: "Gold 1" }), aMatch({ endedAt: at + 1, myRank: "Gold 3", eventId: "Play" }), aMatch({ endedAt: at, myRank: "Gold 4" })];
    let doc = fakeDocument();
    drawClimbCard(cardOn(doc, 1080, 1080), climbCardData(ranked, "2026-06", now));
    // Every parsed rank counts on the card, whatever its queue.
    expect(textOf(doc)).toEqual(expect.arrayContaining(["RANK PATH", "Gold 4", "Peak Gold 1", "This season's climb"]));
    doc = fakeDocument();
    drawClimbCard(cardOn(doc, 1080, 1080), climbCardData([aMatch({ endedAt: at })], "all", now));
    expect(textOf(doc)).not.toContain("RANK PATH");
    expect(textOf(doc).join("")).toContain("WINDOW");
    expect(textOf(doc)).toContain("All-time");
  });

  it.each([
    ["one win", ["win"], "—", "1 game"],
    ["two wins", ["win", "win"], "W ×2", "2 games"],
    ["three losses after a win", ["loss", "loss", "loss", "win"], "L ×3", "4 games"],
  ])("writes the climb card's streak and games for %s", (_case, results, streak, games) => {
    const at = Date.UTC(2026, 5, 10);
    const matches = results.map((result, i) => aMatch({ endedAt: at - i * 60_000, result }));
    const doc = fakeDocument();
    drawClimbCard(cardOn(doc, 1080, 1080), climbCardData(matches, "all", Date.UTC(2026, 5, 20)));
    const shown = textOf(doc);
    expect(shown.filter((t) => /^[WL] ×/.test(t))).toEqual(streak === "—" ? [] : [streak]);
    if (streak === "—") expect(shown).toContain("—");
    expect(shown).toContain(games);
  });

  it("names climb files and labels by range", () => {
    const now = Date.UTC(2026, 5, 20);
    expect([climbFileName("all", now), climbFileName("2026-06", now), climbFileName("2026-05", now)]).toEqual([
      "marrowlight-climb-all-time.png",
      "marrowlight-climb-this-season.png",
      "marrowlight-climb-2026-05.png",
    ]);
    expect([climbLabel("all", now), climbLabel("2026-06", now)]).toEqual(["All-time climb", "This season"]);
  });
});

describe("canvas and PNG", () => {
  it.each([
    ["no canvas", () => undefined, "Canvas not available"],
    ["no 2D context", () => fakeDocument({ noContext: true }), "Canvas not available"],
    ["an empty encode", () => fakeDocument({ encode: () => new Blob([]) }), "PNG encode failed"],
    ["no encode at all", () => fakeDocument({ encode: () => null }), "PNG encode failed"],
  ])("fails with its message on %s", async (_, doc, message) => {
    (globalThis as { document?: unknown }).document = doc();
    await expect(renderRecapCard(periodSummary([], { from: 0, to: 1 }))).rejects.toThrow(message);
  });

  it("draws without the icon when it does not load, and never draws another image", async () => {
    const doc = fakeDocument();
    (globalThis as { document?: unknown }).document = doc;
    const blob = await renderThemeCard(SKINS[0]);
    expect(blob.size).toBeGreaterThan(0);
    await renderClimbCard(climbCardData([aMatch({ myRank: "Gold 1" }), aMatch({ myRank: "Gold 2" })], "all", Date.now()));
    expect(doc.canvases.flatMap((c) => c.context.images)).toEqual([]);
  });

  it("grains every card alike: grey 0-254 at opacity 0-25", () => {
    const a = grainPixels();
    expect(a).toEqual(grainPixels());
    let maxGrey = 0;
    let maxAlpha = 0;
    for (let i = 0; i < a.length; i += 4) {
      maxGrey = Math.max(maxGrey, a[i]);
      maxAlpha = Math.max(maxAlpha, a[i + 3]);
    }
    expect(maxGrey).toBeLessThanOrEqual(254);
    expect(maxAlpha).toBeLessThanOrEqual(25);
    expect(maxAlpha).toBeGreaterThan(20);
  });
});
