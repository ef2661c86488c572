// @vitest-environment happy-dom
// The launch prompt in its place on the Decks page: after the tracker's onboarding, before the
// session wrap and the day's lists.
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it } from "vitest";
import { HELP_SEEN_KEY } from "../../chrome/helpSeen";
import { normalisePrefs } from "../../prefs/prefs";
import { useAppStore } from "../../store";
import { installFakeShell, type FakeShell } from "../../testing/fakeShell";
import { paletteBundle } from "../../testing/paletteBundle";
import { resetPageStore } from "../../testing/pageStore";
import { PAGE_SLOTS } from "../slots";
import DailyPage from "./DailyPage";

let shell: FakeShell;
beforeEach(() => {
  localStorage.clear();
  localStorage.setItem(HELP_SEEN_KEY, "1");
  shell = installFakeShell();
  shell.pluginAnswers.set("autostart.is_enabled", false);
  resetPageStore(paletteBundle({ d1: { name: "Boros Convoke", format: "standard", mode: "bo1", rank: 1, main: [[4, "Gleeful Demolition"]] } }));
  useAppStore.setState({ prefs: normalisePrefs({}), helpOpen: false });
});
afterEach(() => {
  cleanup();
  shell.remove();
  delete PAGE_SLOTS["daily.trackerOnboarding"];
  delete PAGE_SLOTS["daily.sessionWrap"];
});

it("stands between the onboarding slot and the day's lists", async () => {
  PAGE_SLOTS["daily.trackerOnboarding"] = () => <p data-slot="onboarding">onboarding</p>;
  render(<DailyPage />);
  await act(async () => {});
  const prompt = await screen.findByRole("region", { name: "Start with your PC" });
  const onboarding = document.querySelector('[data-slot="onboarding"]')!;
  const lists = screen.getByRole("heading", { level: 2 });
  expect(onboarding.compareDocumentPosition(prompt) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  expect(prompt.compareDocumentPosition(lists) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
});
