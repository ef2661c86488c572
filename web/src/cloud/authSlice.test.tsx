// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installCloudDouble, type CloudAnswer, type CloudDouble } from "../testing/cloudDouble";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { createAppStore, useAppStore } from "../store";
import { resetCloudClient, SIGN_OUT_FAILED } from "./auth";
import { SESSION_KEY } from "./config";
import { AccountCard } from "./ui/AccountCard";
import { ProfileSection } from "./ui/ProfileSection";

// Background work finishes in its own time on a busy machine; only the outcome is checked.
const PATIENCE = { timeout: 15_000, interval: 20 };

const A = { id: "11111111-1111-4111-8111-111111111111", email: "a@example.test", user_metadata: { full_name: "Ayla Reyes" } };
let shell: FakeShell;
let double: CloudDouble;

beforeEach(() => {
  shell = installFakeShell();
  double = installCloudDouble(shell);
  resetCloudClient();
  window.localStorage.clear();
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.unstubAllGlobals();
});

describe("links of the program's scheme", () => {
  it.each([
    "mlg://authx?code=1",
    "mlg://open?code=1",
    "MLG://AUTH?code=%E0%A4%A",
    "mlg://auth?code=a&code=b",
    "mlg://auth?code=",
    `mlg://auth?code=${"x".repeat(65_536)}`,
    "mlg://auth#access_token=t&refresh_token=r",
    "mlg://auth?error=e&error_description=%3Cscript%3Ealert(1)%3C%2Fscript%3E",
  ])("%s signs nobody in and throws nowhere", async (url) => {
    const rejections: unknown[] = [];
    const onRejection = (e: PromiseRejectionEvent) => rejections.push(e.reason);
    window.addEventListener("unhandledrejection", onRejection);
    const store = createAppStore();
    store.getState().handleDeepLink(url);
    await new Promise((r) => setTimeout(r, 50));
    window.removeEventListener("unhandledrejection", onRejection);
    expect(rejections).toEqual([]);
    expect(store.getState().authName).toBeNull();
    expect(double.file.has(SESSION_KEY)).toBe(false);
    expect(double.requests.filter((r) => r.path.startsWith("/auth/v1/token") || r.path === "/auth/v1/user")).toEqual([]);
  });

  it("an error link shows its description as text", async () => {
    const store = createAppStore();
    store.getState().handleDeepLink("mlg://auth?error=e&error_description=%3Cb%3Eno%3C%2Fb%3E");
    await vi.waitFor(() => expect(store.getState().authError).toBe("<b>no</b>"), PATIENCE);
  });
});

describe("signing in and out in the store", () => {
  it("names the stored user at start, and a failed sign-out keeps them signed in with an error", async () => {
    double.signIn(A);
    const store = createAppStore();
    await store.getState().refreshAuth();
    expect(store.getState().authName).toBe("Ayla Reyes");
    double.offline = true;
    double.fileFailures.add("delete");
    await store.getState().signOutCloud();
    expect(store.getState().authName).toBe("Ayla Reyes");
    expect(store.getState().authError).toBe(SIGN_OUT_FAILED);
  });

  it("signing out empties the restored matches at once and keeps the local history", async () => {
    double.signIn(A);
    const store = createAppStore();
    await store.getState().refreshAuth();
    const local = { matchId: "m1", startedAt: 1, endedAt: 2, eventId: "Ladder", bestOf: 1, myTeamId: 1, games: [], result: "win" };
    const restored = { ...local, matchId: "r1", startedAt: 5 };
    store.setState({ trackerLocal: [local], restoredMatches: [restored], trackerMatches: [restored, local], restoreChecked: true });
    await store.getState().signOutCloud();
    expect(store.getState()).toMatchObject({ authName: null, restoredMatches: [], trackerMatches: [local], restoreChecked: false });
    expect(double.file.has(SESSION_KEY)).toBe(false);
  });
});

describe("the Account card", () => {
  it("signed out: the two providers, disabled while the browser sign-in runs", async () => {
    shell.pluginAnswers.set("opener.open_url", null);
    render(<AccountCard />);
    const google = screen.getByRole("button", { name: "Sign in with Google" });
    expect(screen.getByRole("button", { name: "Sign in with Discord" })).toBeTruthy();
    await act(async () => {
      fireEvent.click(google);
    });
    await vi.waitFor(() => expect(shell.plugins.some((p) => p.plugin === "opener")).toBe(true), PATIENCE);
    expect(screen.getByText("Finish signing in in your browser…")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Sign in with Google" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("a sharing switch that fails goes back and says why", async () => {
    double.signIn(A);
    double.on("GET", "/rest/v1/profiles", { json: [{ cloud_enabled: false, handle: null, profile_public: false, display_name: null }] });
    double.on("PATCH", "/rest/v1/profiles", { status: 503, json: { message: "" } });
    double.on("POST", "/rest/v1/rpc/*", { json: null });
    useAppStore.setState({ authName: "Ayla Reyes", authError: null });
    render(<AccountCard />);
    const toggle = (await screen.findByRole("checkbox", { name: /Share my matches/ })) as HTMLInputElement;
    await vi.waitFor(() => expect(toggle.disabled).toBe(false), PATIENCE);
    await act(async () => {
      fireEvent.click(toggle);
    });
    await vi.waitFor(() => expect(useAppStore.getState().authError).toBe("Could not update sharing."), PATIENCE);
    expect(toggle.checked).toBe(false);
  });

  it("keeps a handle typed before the stored settings arrived, and takes the rest of them", async () => {
    double.signIn(A);
    let answer: ((a: CloudAnswer) => void) | undefined;
    double.on("GET", "/rest/v1/profiles", () => new Promise<CloudAnswer>((resolve) => (answer = resolve)));
    render(<ProfileSection />);
    const input = screen.getByPlaceholderText("your-name") as HTMLInputElement;
    fireEvent.change(input, { target: { value: "ayla-road" } });
    await vi.waitFor(() => expect(answer).toBeDefined(), PATIENCE);
    answer!({ json: [{ handle: "old-name", profile_public: false, display_name: "Stored Name" }] });
    // The held handle came in (the button says "Change", the name field shows), the typed one stays.
    await screen.findByText("Change", undefined, PATIENCE);
    expect(input.value).toBe("ayla-road");
    expect((screen.getByPlaceholderText("old-name") as HTMLInputElement).value).toBe("Stored Name");
  });

  it("is not shown outside the desktop shell", () => {
    shell.remove();
    const { container } = render(<AccountCard />);
    expect(container.innerHTML).toBe("");
  });
});
