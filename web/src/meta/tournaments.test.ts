import { describe, expect, it } from "vitest";
import { readTournament } from "./bundleReader";
import type { Tournament } from "./bundleTypes";
import { isLadderSummary, recentTournaments, tournamentFormatId } from "./tournaments";

const NOW = Date.UTC(2026, 9, 11, 15, 0);
const allowed = (url: string) => url.startsWith("https://melee.gg/");

function t(id: string, date: string, extra: Record<string, unknown> = {}): Tournament {
  return readTournament({ id, name: `Event ${id}`, format: "Standard", platform: "mtga", date, url: `https://melee.gg/${id}`, source: "melee", ...extra })!;
}

describe("tournament formats", () => {
  it.each([
    ["Standard", "standard"],
    [" std ", "standard"],
    ["Explorer", "pioneer"],
    ["pioneer", "pioneer"],
    ["Pioneer-Cup", null],
    ["Modern", null],
    ["", null],
  ])("%j → %s", (format, id) => {
    expect(tournamentFormatId(format)).toBe(id);
  });
});

describe("recent tournaments", () => {
  const list = [
    t("old", "2026-06-12"),
    t("edge-old", "2026-06-13"),
    t("future", "2026-10-19"),
    t("edge-future", "2026-10-18"),
    t("today", "2026-10-11T22:00:00Z"),
    t("unlisted", "2026-10-05", { url: "https://results.example-unlisted.net/x" }),
    t("summary", "2026-10-09", { id: "untapped-std-meta", source: "Untapped" }),
    t("not-summary", "2026-10-08", { id: "melee-meta" }),
    t("explorer", "2026-10-07", { format: "Explorer", platform: "MTGO" }),
    t("undated", "soon"),
    t("same-day-2", "2026-10-11"),
  ];

  it("keeps linked, recent events that are not ladder summaries, newest first", () => {
    expect(recentTournaments(list, { nowMs: NOW, isAllowedLink: allowed }).map((x) => x.id)).toEqual([
      "edge-future",
      "today",
      "same-day-2",
      "melee-meta",
      "explorer",
      "edge-old",
    ]);
  });

  it("filters by the normalised format and by platform", () => {
    expect(recentTournaments(list, { nowMs: NOW, isAllowedLink: allowed, format: "pioneer" }).map((x) => x.id)).toEqual(["explorer"]);
    expect(recentTournaments(list, { nowMs: NOW, isAllowedLink: allowed, platform: "mtgo" }).map((x) => x.id)).toEqual(["explorer"]);
    expect(recentTournaments(list, { nowMs: NOW, isAllowedLink: allowed, format: "standard", platform: "paper" })).toEqual([]);
  });

  it("knows a ladder summary by its source and id together", () => {
    expect(isLadderSummary({ id: "x-meta", source: "untapped" })).toBe(true);
    expect(isLadderSummary({ id: "x-meta", source: "melee" })).toBe(false);
    expect(isLadderSummary({ id: "x-metagame", source: "untapped" })).toBe(false);
  });
});
