import { describe, expect, it } from "vitest";
import { eventFormat, formatLabel } from "../meta/eventFormat";
import { isBestOfThreeEvent, isRankedQueue, queueKind, queueLabel } from "./queue";

describe("queue labels", () => {
  it.each([
    ["Ladder", "Standard Ranked"],
    ["Traditional_Ladder", "Standard Ranked · Bo3"],
    ["Play", "Play"],
    ["Unknown", "Unknown queue"],
    ["Traditional_Historic_Ladder", "Historic Ranked · Bo3"],
    ["Historic_Play", "Historic Play"],
    ["Explorer_Ladder_bo1", "Explorer Ranked"],
    ["EarlyAccess_Draft_20260101", "Early Access Draft 20260101"],
    ["Bo3__Ladder", "Ranked · Bo3"],
    ["__", "__"],
    ["", ""],
  ])("%j reads %j", (id, label) => {
    expect(queueLabel(id)).toBe(label);
  });

  it.each([
    ["Traditional_Ladder", true],
    ["Explorer_TRAD_x", true],
    ["Sealed_BestOf3", true],
    ["Ladder", false],
    ["Trade_Ladder", false],
  ])("best of three for %j is %s", (id, bo3) => {
    expect(isBestOfThreeEvent(id)).toBe(bo3);
  });

  it.each([
    ["Ladder", "ranked"],
    [" historic_LADDER ", "ranked"],
    ["Ladders_Play", "unranked"],
    ["Unknown", "unknown"],
    ["", "unknown"],
  ])("kind of %j is %s", (id, kind) => {
    expect(queueKind(id)).toBe(kind);
    expect(isRankedQueue(id)).toBe(kind === "ranked");
  });
});

describe("event formats", () => {
  it.each([
    ["Ladder", "standard"],
    ["Traditional_Play", "standard"],
    ["Historic_Ladder", "historic"],
    ["Brawl_Historic", "brawl"],
    ["QuickDraft_FDN_20260101", "limited"],
    ["Explorer_Ladder", "pioneer"],
    ["Timeless_Ladder", "timeless"],
    ["Playground", "unknown"],
    ["  unknown ", "unknown"],
    ["", "unknown"],
  ])("%j is %s", (id, format) => {
    expect(eventFormat(id)).toBe(format);
  });

  it("labels formats, pioneer as Explorer and anything else Unknown", () => {
    expect([formatLabel("pioneer"), formatLabel("standard"), formatLabel("__proto__")]).toEqual(["Explorer", "Standard", "Unknown"]);
  });
});
