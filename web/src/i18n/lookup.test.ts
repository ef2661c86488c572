import { describe, expect, it } from "vitest";
import { fillPlaceholders, lookupText, translateIn, type TranslationValues } from "./lookup";
import type { TranslationKey } from "./dictionaries";

// A German dictionary that lacks texts English has, with a section where a text should be and a value of
// the wrong kind, against an English one.
const german = {
  overlay: { turn: "Zug {n}", opponent: 7, empty: "" },
  brand: "not a section",
};
const english = {
  overlay: { turn: "Turn {n}", opponent: "Opponent", myDeck: "My deck", empty: "Empty" },
  brand: { name: "Marrowlight" },
  settings: { title: "Settings" },
};

describe("lookupText", () => {
  it.each([
    ["the language's own text", "overlay.turn", "Zug {n}"],
    ["English for a key the language lacks", "overlay.myDeck", "My deck"],
    ["English when the language's value is not text", "overlay.opponent", "Opponent"],
    ["English when a part of the key meets a text", "brand.name", "Marrowlight"],
    ["the language's empty text, which is still its text", "overlay.empty", ""],
    ["nothing for a key missing everywhere", "overlay.missing", ""],
    ["nothing for a key naming a whole section", "settings", ""],
    ["nothing for a key going past a text", "overlay.turn.more", ""],
    ["nothing for an empty key", "", ""],
    ["nothing for an inherited method", "overlay.toString", ""],
    ["nothing for an inherited constructor", "brand.constructor", ""],
    ["nothing through the prototype", "__proto__.hasOwnProperty", ""],
    ["nothing for an inherited name at the top", "constructor", ""],
  ])("gives %s", (_what, key, expected) => {
    expect(lookupText(german, english, key)).toBe(expected);
  });

  it("never takes a text the dictionary only inherits", () => {
    const inheriting = Object.create({ overlay: { turn: "inherited" }, help: { title: "inherited" } }) as object;
    expect(lookupText(inheriting, english, "overlay.turn")).toBe("Turn {n}");
    expect(lookupText(inheriting, english, "help.title")).toBe("");
    const section = Object.create({ myDeck: "inherited" }) as object;
    expect(lookupText({ overlay: section }, english, "overlay.myDeck")).toBe("My deck");
  });

  it("reads nothing from dictionaries that are not objects", () => {
    expect(lookupText(null, undefined, "overlay.turn")).toBe("");
    expect(lookupText("text", english, "overlay.turn")).toBe("Turn {n}");
  });
});

describe("fillPlaceholders", () => {
  const cases: [string, string, TranslationValues | undefined, string][] = [
    ["a number", "Turn {n}", { n: 3 }, "Turn 3"],
    ["no values", "Turn {n}", undefined, "Turn {n}"],
    ["a value only for another name", "Turn {n}", { pct: 40 }, "Turn {n}"],
    ["every occurrence", "{n} and {n}", { n: 1 }, "1 and 1"],
    ["several names", "{wins}–{losses}", { wins: 4, losses: 2 }, "4–2"],
    ["zero and false as text", "{a}/{b}", { a: 0, b: false }, "0/false"],
    ["a value holding a placeholder, once", "Land {pct}% · {n} left", { pct: "{n}", n: 2 }, "Land {n}% · 2 left"],
    ["markup literally", "vs {arch}", { arch: "<b>Mono-Red</b>" }, "vs <b>Mono-Red</b>"],
    ["replacement patterns literally", "vs {arch}", { arch: "$& $1 $$" }, "vs $& $1 $$"],
    ["braces with spaces are not placeholders", "{ n } {n}", { n: 5 }, "{ n } 5"],
    ["names of letters, digits and underscore", "{sw_2}{x-y}", { sw_2: "ok", "x-y": "no" }, "ok{x-y}"],
  ];
  it.each(cases)("fills %s", (_what, text, values, expected) => {
    expect(fillPlaceholders(text, values)).toBe(expected);
  });

  it("ignores values the object only inherits", () => {
    const inherited = Object.create({ n: 9 }) as TranslationValues;
    expect(fillPlaceholders("Turn {n}", inherited)).toBe("Turn {n}");
    expect(fillPlaceholders("{toString}{constructor}", {})).toBe("{toString}{constructor}");
  });
});

describe("translateIn", () => {
  it("uses the language's dictionary and fills the values", () => {
    expect(translateIn("de", "overlay.turn", { n: 3 })).toBe("Zug 3");
    expect(translateIn("en", "overlay.turn", { n: 3 })).toBe("Turn 3");
    expect(translateIn("en", "overlay.turn")).toBe("Turn {n}");
  });

  it.each(["xx", "", "__proto__", "toString", "EN"])("reads English for the unknown language %j", (language) => {
    expect(translateIn(language, "common.close")).toBe("Close");
  });

  it("gives the empty text for keys outside the dictionaries", () => {
    expect(translateIn("fr", "settings" as TranslationKey)).toBe("");
    expect(translateIn("fr", "settings.nope" as TranslationKey)).toBe("");
  });
});
