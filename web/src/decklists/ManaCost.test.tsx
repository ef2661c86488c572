// @vitest-environment happy-dom
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { ManaCost, manaSymbols } from "./ManaCost";

afterEach(cleanup);

describe("mana cost pips", () => {
  it.each([
    ["{2}{W}{U}", ["2", "W", "U"]],
    ["{X}{R/G}{G}", ["X", "R/G", "G"]],
    ["", []],
    ["2WU", []],
    ["{<b>}", ["<b>"]],
  ])("reads %j as %j", (cost, symbols) => expect(manaSymbols(cost)).toEqual(symbols));

  it("colours the five colours without text and shows any other symbol on a generic pip", () => {
    const { container } = render(<ManaCost cost="{2}{W}{R/G}" />);
    const pips = [...container.querySelectorAll(".pip")];
    expect(pips.map((p) => [p.className, p.textContent])).toEqual([
      ["pip pip-generic", "2"],
      ["pip pip-w", ""],
      ["pip pip-generic", "R/G"],
    ]);
    expect(container.querySelector(".mana-cost")?.getAttribute("aria-label")).toBe("Mana cost {2}{W}{R/G}");
    cleanup();
    expect(render(<ManaCost cost="" />).container.innerHTML).toBe("");
  });
});
