// @vitest-environment happy-dom
import { cleanup, render } from "@testing-library/react";
import { afterEach, expect, it } from "vitest";
import { SKINS } from "../appearance/skins";
import { textsLeftEnglish } from "../testing/languageSwitch";
import { Sidebar } from "./Sidebar";

afterEach(cleanup);

it.each(["de", "fr", "ko"] as const)("speaks %s from the page names to the credit line, the product and skin names kept", (locale) => {
  const { container } = render(<Sidebar page="sets" setsDays={3} onOpen={() => {}} onOpenGalaxy={() => {}} />);
  const names = ["Marrowlight", "MTG Arena · v", ...SKINS.map((skin) => skin.name)];
  expect(textsLeftEnglish(container, locale, { names })).toEqual([]);
});
