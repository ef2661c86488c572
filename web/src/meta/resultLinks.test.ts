import { describe, expect, it } from "vitest";
import { isAllowedResultLink, sourceChip } from "./resultLinks";

describe("result links", () => {
  it.each<[unknown, boolean]>([
    ["https://www.mtggoldfish.com/tournament/standard-challenge-2026-10-10", true],
    ["https://melee.gg/Tournament/View/12345", true],
    ["http://magic.gg/decklists/arena-open", true],
    ["https://decks.melee.gg/x", true],
    ["https://marrowlight.app/events/1", true],
    ["https://www.mtggoldfish.com/tournament", false],
    ["https://www.mtggoldfish.com/tournament/", false],
    ["https://melee.gg/tournament/", false],
    ["https://results.example-unlisted.net/e/1", false],
    ["https://notmelee.gg/x", false],
    ["https://melee.gg.evil.net/x", false],
    ["https://melee.gg@evil.net/x", false],
    ["https://user@melee.gg/x", false],
    ["https://melee.gg:8443/x", false],
    ["javascript:alert(1)//melee.gg", false],
    ["ftp://melee.gg/x", false],
    ["https://melee.gg/redirect?to=localhost", false],
    ["https://melee.gg/example.com/x", false],
    ["not a url", false],
    ["", false],
    [42, false],
  ])("%j: %s", (url, ok) => {
    expect(isAllowedResultLink(url)).toBe(ok);
  });
});

describe("source chips", () => {
  it.each<[string, ReturnType<typeof sourceChip>]>([
    ["mtggoldfish", { label: "MTGGoldfish", url: "https://www.mtggoldfish.com/" }],
    ["MTGO", { label: "MTGO", url: "https://www.mtgo.com/" }],
    ["scryfall", { label: "scryfall", url: "https://scryfall.com/" }],
    ["Placeholder", undefined],
    ["untapped", undefined],
    ["seed", undefined],
    ["constructor", { label: "constructor" }],
    ["lotus-lists", { label: "lotus-lists" }],
  ])("%s", (tag, chip) => {
    expect(sourceChip(tag)).toEqual(chip);
  });
});
