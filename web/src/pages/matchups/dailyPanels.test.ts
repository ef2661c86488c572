import { describe, expect, it } from "vitest";
import { recordCandidates, recordResolver } from "../../archetypes/fixtures.test-helpers";
import type { FormatEntry, MetaBundle } from "../../meta/bundleTypes";
import { aMatch } from "../../testing/matches";
import { opponentContext } from "../../archetypes/opponentContext";
import { dailyFormat, edgeText, youVsMeta, youVsOpponents } from "./dailyPanels";

const std: FormatEntry = { id: "standard", name: "Standard", featured: true, bo1DeckIds: ["std-azorius", "std-rakdos", "std-gruul"], bo3DeckIds: [] } as unknown as FormatEntry;
const pio: FormatEntry = { id: "pioneer", name: "Pioneer", bo1DeckIds: ["pio-rakdos"], bo3DeckIds: [] } as unknown as FormatEntry;
const meta = {
  formats: [pio, std],
  decks: {
    ...Object.fromEntries(recordCandidates.map((d) => [d.id, { ...d, metaShare: 12.34, rank: d.id === "std-rakdos" ? 2 : undefined }])),
    "std-gruul": { id: "std-gruul", name: "Gruul Aggro", archetype: "", format: "standard", colors: ["R", "G"], mainboard: [], sideboard: [] },
  },
} as unknown as MetaBundle;

const at = Date.UTC(2026, 5, 10, 12);
const played = (deckName: string, results: string[], eventId = "Ladder") =>
  results.map((result, i) => aMatch({ endedAt: at + i * 60_000, deckName, deckId: undefined, result, eventId }));

describe("the board the panels compare with", () => {
  it.each([
    ["pioneer", "pioneer"],
    ["modern", "standard"],
    [null, "standard"],
  ])("daily format %s shows %s", (chosen, shown) => {
    expect(dailyFormat(meta, chosen)?.id).toBe(shown);
  });
});

describe("you vs the meta", () => {
  it("matches deck names to archetypes exactly, else by the longest name holding one or held by it", () => {
    const matches = [
      ...played("azorius control", ["win", "win", "loss"]),
      ...played("Rakdos", ["loss"]),
      ...played("Rakdos Midrange v2", ["win", "win", "win"]),
      ...played("Gruul Aggro", ["win", "draw"]),
    ];
    const view = youVsMeta(matches, meta, std, "bo1");
    expect(view.rows.map((r) => [r.archetype, r.metaRank, `${r.wins}–${r.losses}`, r.form])).toEqual([
      ["Azorius Control", 1, "2–1", "WWL"],
      ["Rakdos Midrange", 2, "3–0", "WWW"],
      ["Gruul Aggro", 3, "1–0", "W"],
    ]);
    expect(view.best?.archetype).toBe("Rakdos Midrange");
    expect(view.rows[0].metaShare).toBe(12.34);
    expect(view.rows[2].metaShare).toBe(0);
  });

  it("counts the board's format only: a Historic deck named like a Standard archetype is not its record", () => {
    const matches = [...played("Azorius Control", ["win", "win", "win"], "Historic_Ladder"), ...played("Azorius Control", ["loss"])];
    const view = youVsMeta(matches, meta, std, "bo1");
    expect(view.rows[0]).toMatchObject({ wins: 0, losses: 1 });
    expect(view.best).toBeNull();
  });

  it("has no games to show when no name matches", () => {
    expect(youVsMeta(played("Boros Burn", ["win"]), meta, std, "bo1").anyGames).toBe(false);
  });

  it.each([
    [0, "+0 pts"],
    [0.13, "+13 pts"],
    [-0.254, "−25 pts"],
    [null, "—"],
  ])("writes an edge of %s as %s", (edge, text) => {
    expect(edgeText(edge)).toBe(text);
  });
});

describe("you vs opponents", () => {
  const AZ = [10, 11, 12];
  const context = opponentContext(meta, "bo1", { resolve: recordResolver, tags: new Map() });
  it("names opponents against the board's lists and counts the board's format only", () => {
    const matches = [
      aMatch({ endedAt: at, result: "win", opponentSeen: AZ, eventId: "Ladder" }),
      aMatch({ endedAt: at + 1, result: "loss", opponentSeen: AZ, eventId: "Standard_Ladder" }),
      aMatch({ endedAt: at + 2, result: "win", opponentSeen: AZ, eventId: "Historic_Ladder" }),
      aMatch({ endedAt: at + 3, result: "win", opponentSeen: AZ, eventId: "Explorer_Ladder" }),
    ];
    const view = youVsOpponents(matches, meta, std, context);
    expect(view.rows.map((r) => [r.archetype, r.wins, r.losses, r.deckId])).toEqual([["Azorius Control", 1, 1, "std-azorius"]]);
    expect(view.anySeen).toBe(true);
  });

  it("tells no seen cards from cards that matched nothing", () => {
    expect(youVsOpponents([aMatch({ eventId: "Ladder" })], meta, std, context)).toEqual({ rows: [], anySeen: false });
    expect(youVsOpponents([aMatch({ eventId: "Ladder", opponentSeen: [30] })], meta, std, context)).toEqual({ rows: [], anySeen: true });
  });
});
