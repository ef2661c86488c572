// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { installCloudDouble, type CloudAnswer, type CloudDouble } from "../../testing/cloudDouble";
import { installFakeShell, type FakeShell } from "../../testing/fakeShell";
import { resetCloudClient } from "../auth";
import { ProfileSection } from "./ProfileSection";

// Background work finishes in its own time on a busy machine; only the outcome is checked.
const PATIENCE = { timeout: 15_000, interval: 20 };

const A = { id: "11111111-1111-4111-8111-111111111111", email: "a@example.test" };
let shell: FakeShell;
let double: CloudDouble;

beforeEach(() => {
  shell = installFakeShell();
  double = installCloudDouble(shell);
  resetCloudClient();
  window.localStorage.clear();
  double.signIn(A);
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.unstubAllGlobals();
});

it("keeps a handle typed before the stored settings arrived, and takes the rest of them", async () => {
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
