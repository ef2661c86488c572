import { describe, expect, it } from "vitest";
import { oneLine } from "./oneLine";

describe("oneLine", () => {
  it.each([
    ["Lightning Bolt", "Lightning Bolt"],
    ["  Padded  ", "Padded"],
    ["Two  Blanks", "Two Blanks"],
    ["Line\r\nBreak", "Line Break"],
    ["Next\u0085Line", "Next Line"],
    ["Para\u2029Graph\u2028Sep", "Para Graph Sep"],
    ["Tab\tand\vform\ffeed", "Tab and form feed"],
    ["Jötun Grunt", "Jötun Grunt"],
    ["", ""],
  ])("%j → %j", (name, flat) => {
    expect(oneLine(name)).toBe(flat);
  });
});
