// @vitest-environment happy-dom
// The main window's first start against the site doubles: nothing downloaded yet and the site down, a
// stored copy with the site down, and a primary that fails while the mirror answers.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { utcDateOf } from "../meta/calendar";
import { startSiteDouble, type SiteDouble } from "../testing/siteDouble";
import { buildSiteFixture } from "../testing/siteFixture";

// Downloads from the doubles and page modules loaded on demand, on a busy machine: a generous bound,
// not a measure.
const NETWORK = { timeout: 30_000 };

const fixture = buildSiteFixture({ seed: 12, days: 2, today: utcDateOf(Date.now()) });
const yesterday = fixture.dates[fixture.dates.length - 2];
let double: SiteDouble;
// The store of the program a test started, whose sets download may still run when its checks end.
let started: { getState(): { setsLoading: boolean } } | null = null;

beforeAll(async () => {
  double = await startSiteDouble(fixture);
});
afterAll(async () => {
  await double.close();
});
beforeEach(() => {
  localStorage.clear();
  double.resetModes();
  double.log.length = 0;
});
afterEach(async () => {
  await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
  if (started) {
    const store = started;
    await act(async () => {
      await vi.waitFor(() => expect(store.getState().setsLoading).toBe(false), NETWORK);
    });
    started = null;
  }
  cleanup();
});

async function startProgram(timeoutMs: number) {
  vi.resetModules();
  const { metaFeedSettings, META_UNAVAILABLE_MESSAGE } = await import("../meta/metaService");
  const { updateCheckSettings } = await import("../store/updatesSlice");
  const { setsFeedSettings } = await import("../sets/setsFeed");
  metaFeedSettings.sites = [double.site("primary"), double.site("mirror")];
  metaFeedSettings.timeoutMs = timeoutMs;
  // The sets feed, which every meta refresh runs after it, reads the same doubles.
  setsFeedSettings.sites = metaFeedSettings.sites;
  setsFeedSettings.timeoutMs = timeoutMs;
  updateCheckSettings.fallback = { sites: [double.site("primary")], timeoutMs };
  const { default: MainApp } = await import("./MainApp");
  const { useAppStore } = await import("../store");
  started = useAppStore;
  render(<MainApp />);
  await act(async () => {});
  return { useAppStore, META_UNAVAILABLE_MESSAGE };
}

const latestRequests = () => double.log.filter((r) => r.method === "GET").map((r) => `${r.host}${r.path}`);

// Each test starts the whole program from fresh modules, which takes a while on a busy machine.
describe("first start", { timeout: 90_000 }, () => {
  it("with the site down shows no decks, the feed's message and a retry that waits for its download", async () => {
    double.setMode("primary", "503");
    double.setMode("mirror", "503");
    const { useAppStore, META_UNAVAILABLE_MESSAGE } = await startProgram(2_000);
    expect(await screen.findByText("No deck data available", undefined, NETWORK)).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toContain(META_UNAVAILABLE_MESSAGE);
    expect(latestRequests()).toEqual(["primary/meta/latest.json", "mirror/meta/latest.json"]);
    expect(document.querySelector(".deck-card")).toBeNull();

    double.setMode("mirror", "hang");
    const retry = screen.getByRole("button", { name: "Retry download" }) as HTMLButtonElement;
    fireEvent.click(retry);
    await act(async () => {});
    expect(screen.getByText("No deck data available")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Retry download" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Retry download" }));
    await screen.findByText(META_UNAVAILABLE_MESSAGE, undefined, NETWORK);
    await act(async () => {
      await vi.waitFor(() => expect(useAppStore.getState().loading).toBe(false), NETWORK);
    });
    expect((screen.getByRole("button", { name: "Retry download" }) as HTMLButtonElement).disabled).toBe(false);
    expect(latestRequests().filter((r) => r === "mirror/meta/latest.json").length).toBe(2);
  });

  it("shows the page's loading state, not the empty state, until the first download has settled", async () => {
    double.setMode("primary", "hang");
    double.setMode("mirror", "hang");
    // Long enough a hang for the page's module to arrive while both downloads still wait.
    const { useAppStore } = await startProgram(4_000);
    expect(await screen.findByText("Loading today’s meta…", undefined, NETWORK)).toBeTruthy();
    expect(screen.queryByText("No deck data available")).toBeNull();
    await act(async () => {
      await vi.waitFor(() => expect(useAppStore.getState().loading).toBe(false), NETWORK);
    });
    expect(await screen.findByText("No deck data available", undefined, NETWORK)).toBeTruthy();
  });

  it("with a stored copy and the site down shows that board at once, marked cached", async () => {
    localStorage.setItem("kst.meta.lastGood", fixture.files.get(`/meta/${yesterday}.json`)!);
    double.setMode("primary", "hang");
    double.setMode("mirror", "503");
    const { useAppStore } = await startProgram(1_000);
    expect(useAppStore.getState().loading).toBe(true);
    expect(await screen.findByText(`Today’s lists · ${yesterday}`, undefined, NETWORK)).toBeTruthy();
    expect(document.querySelectorAll(".board .deck-card").length).toBe(8);
    expect(document.querySelector(".topbar__meta")?.textContent).toContain("cached");
    await act(async () => {
      await vi.waitFor(() => expect(useAppStore.getState().loading).toBe(false), NETWORK);
    });
    expect(useAppStore.getState()).toMatchObject({ feedStatus: "cached", error: null });
    expect(screen.getByText(/showing your last downloaded meta/)).toBeTruthy();
  });

  it("with the primary failing reads the mirror's board, live", async () => {
    double.setMode("primary", "503");
    const { useAppStore } = await startProgram(8_000);
    await act(async () => {
      await vi.waitFor(() => expect(useAppStore.getState().feedStatus).toBe("live"), NETWORK);
    });
    expect(await screen.findByText(`Today’s lists · ${fixture.today}`, undefined, NETWORK)).toBeTruthy();
    expect(latestRequests().filter((r) => r.endsWith("/meta/latest.json"))).toEqual(["primary/meta/latest.json", "mirror/meta/latest.json"]);
  });
});
