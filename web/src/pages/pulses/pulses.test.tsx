// @vitest-environment happy-dom
// The set and ban pulses in the Decks page's slots: what they say, where their buttons lead, and how a
// dismissal lasts.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setLocale } from "../../i18n";
import { readSetsBundle, type SetsBundle } from "../../meta/setsReader";
import type { BanChange } from "../../sets/banDiff";
import { setsFeedSettings } from "../../sets/setsFeed";
import { SPOILER_PULSE_DISMISSED_KEY } from "../../sets/setsMemory";
import { useAppStore } from "../../store";
import { resetPageStore } from "../../testing/pageStore";
import { buildSetsFixture } from "../../testing/setsFixture";
import { PageSlot } from "../slots";

const fixture = buildSetsFixture({ today: "2026-10-11" });
const bundle = readSetsBundle(fixture.bundle)!;
const at = (d: number, h = 10) => {
  const ms = new Date(2026, 9, d, h).getTime();
  setsFeedSettings.now = () => ms;
};

beforeEach(() => {
  localStorage.clear();
  at(11);
  resetPageStore(null, { sets: bundle, setsNewByCode: {}, banChanges: [], formatsFocusTab: null });
});
afterEach(() => {
  cleanup();
  delete setsFeedSettings.now;
});

// Renders a slot and waits until its panel, loaded on demand, is in.
async function show(slot: "daily.setPulse" | "daily.banPulse") {
  render(<PageSlot name={slot} />);
  await act(async () => {
    await Promise.all([import("./SetPulseStrip"), import("./BanPulseStrip")]);
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
  return document.querySelector(".pulse");
}
const text = (el: Element | null) => el?.textContent?.replace(/\s+/g, " ").trim();

describe("the set pulse", () => {
  it("leads with the set of tomorrow and counts new cards and the other sets", async () => {
    const zqa = bundle.sets.find((s) => s.code === "zqa")!;
    useAppStore.setState({ setsNewByCode: { zqa: ["a", "b"], zqm: ["c"] } });
    const pulse = await show("daily.setPulse");
    // zqa tomorrow (estimated), zqb in 9 days and zqm spoiling follow it.
    expect(text(pulse)).toBe(`Set Radar${zqa.name} expected on Arena tomorrow · 3 new cards since last visit · +2 more setsOpen Set Radar in Sets →✕`);
    expect(pulse!.getAttribute("data-pulse-key")).toBe("zqa:arena_tomorrow:2026-10-12");
  });

  it.each<[string, Partial<SetsBundle["sets"][number]>, string]>([
    ["a confirmed date today, with its spoiled count", { dates: { ...bundle.sets[0].dates, arena: "2026-10-11" }, datesConfidence: { ...bundle.sets[0].datesConfidence, arena: "official" } }, "hits Arena today · 40 spoiled"],
    ["an estimated date in five days", { dates: { ...bundle.sets[0].dates, arena: "2026-10-16" }, spoiledCount: 0 }, "Arena in 5d (est.)"],
    ["no date, spoiling", { dates: { ...bundle.sets[0].dates, arena: null }, spoiledCount: 1 }, "spoilers live · 1 spoiled"],
  ])("says %s", async (_, change, said) => {
    useAppStore.setState({ sets: { ...bundle, sets: [{ ...bundle.sets[0], ...change }] } });
    expect(text(await show("daily.setPulse"))).toContain(`${bundle.sets[0].name} ${said}Open`);
  });

  it("opens the Set Radar and stays dismissed for that stage, then shows again the next day", async () => {
    await show("daily.setPulse");
    fireEvent.click(screen.getByRole("button", { name: "Open Set Radar in Sets →" }));
    expect(useAppStore.getState().page).toBe("sets");
    expect(localStorage.getItem(SPOILER_PULSE_DISMISSED_KEY)).toBe("zqa:arena_tomorrow:2026-10-12");
    cleanup();
    expect(await show("daily.setPulse")).toBeNull();
    cleanup();
    at(12);
    expect((await show("daily.setPulse"))!.getAttribute("data-pulse-key")).toBe("zqa:arena_today:2026-10-12");
  });

  it("is dismissed by its ✕ without leaving the page", async () => {
    // A stage of the set no earlier test dismissed (dismissals last for the page's life).
    at(12);
    await show("daily.setPulse");
    const close = screen.getByRole("button", { name: "Dismiss Set Radar" });
    expect(close.getAttribute("title")).toBe("Dismiss");
    fireEvent.click(close);
    expect(document.querySelector(".pulse")).toBeNull();
    expect(useAppStore.getState().page).toBe("daily");
  });

  it("shows nothing without a set worth a pulse", async () => {
    useAppStore.setState({ sets: { ...bundle, sets: bundle.sets.filter((s) => s.status === "live_on_arena" || s.status === "released") } });
    expect(await show("daily.setPulse")).toBeNull();
  });
});

describe("the ban pulse", () => {
  const change = (format: "standard" | "pioneer", added: string[], removed: string[]): BanChange => ({
    format,
    added: added.map((name) => ({ name, setCode: "zqd" })),
    removed,
  });

  it("names the changes and opens the Format Hub on Standard, marking them seen", async () => {
    useAppStore.setState({ banChanges: [change("standard", ["Fresh Ban"], []), change("pioneer", [], ["lifted card"])] });
    const pulse = await show("daily.banPulse");
    expect(text(pulse)).toBe("B&RBanned & Restricted update Standard: 1 banned · Pioneer: 1 unbanned — Fresh Ban, lifted cardFormat Hub →✕");
    fireEvent.click(screen.getByRole("button", { name: "Format Hub →" }));
    expect(useAppStore.getState()).toMatchObject({ page: "formats", formatsFocusTab: "standard", banChanges: [] });
    expect(document.querySelector(".pulse")).toBeNull();
  });

  it("says the counts in the language shown, as the alert for the same changes does", async () => {
    setLocale("de");
    try {
      useAppStore.setState({ banChanges: [change("standard", ["Fresh Ban"], []), change("pioneer", [], ["lifted card"])] });
      expect(text(await show("daily.banPulse"))).toBe(
        "B&RÄnderung der Bann- und Beschränkungsliste Standard: 1 gebannt · Pioneer: 1 entbannt — Fresh Ban, lifted cardFormat-Hub →✕",
      );
    } finally {
      setLocale("en");
    }
  });

  it("shortens a long list with an ellipsis and is dismissed by its ✕", async () => {
    useAppStore.setState({ banChanges: [change("standard", ["A", "B", "C", "D"], [])] });
    expect(text(await show("daily.banPulse"))).toContain("Standard: 4 banned — A, B, C…Format");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss ban list update" }));
    expect(useAppStore.getState()).toMatchObject({ page: "daily", banChanges: [] });
  });
});
