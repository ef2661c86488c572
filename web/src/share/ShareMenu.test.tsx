// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { downloadOutcome } from "../bridge/downloads";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { standardShareOptions } from "./delivery";
import { saveBlob } from "./save";
import { ShareButton, ShareMenu, STATUS_LINGER_MS, type ShareAnswer } from "./ShareMenu";

let shell: FakeShell | undefined;
afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
  vi.useRealTimers();
});

const options = standardShareOptions("this season range");

function menu(onPick: (id: string) => unknown) {
  render(
    <div>
      <p>outside</p>
      <ShareMenu label="Share climb story" hint="Rank path card" options={options} onPick={onPick as never} />
    </div>,
  );
  return screen.getByRole("button", { name: /Share climb story/ });
}

describe("the share menu", () => {
  it("opens with its hint, and closes on Escape and on a press outside", () => {
    const button = menu(() => "ok");
    fireEvent.click(button);
    expect(screen.getByRole("menu")).toBeTruthy();
    expect(screen.getByText("Rank path card")).toBeTruthy();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(button);
    fireEvent.mouseDown(screen.getByText("outside"));
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it.each<[string, () => unknown, string]>([
    ["a text", () => Promise.resolve("Image copied — paste in Discord"), "Image copied — paste in Discord"],
    ["an object's message", () => Promise.resolve({ ok: false, message: "Could not save PNG" }), "Could not save PNG"],
    ["nothing", () => Promise.resolve(undefined), "Saved PNG"],
    ["a failure", () => Promise.reject(new Error("Canvas not available")), "Canvas not available"],
    ["a failure without a message", () => Promise.reject(new Error("")), "Could not render"],
    ["a handler that throws", () => {
      throw new Error("PNG encode failed");
    }, "PNG encode failed"],
  ])("picking shows Rendering…, then the status of %s, gone 4,200 ms after the end", async (_, handler, status) => {
    vi.useFakeTimers();
    let finish: () => void = () => {};
    const gate = new Promise<void>((r) => (finish = r));
    const onPick = vi.fn((id: string) => {
      void id;
      return gate.then(handler) as Promise<ShareAnswer>;
    });
    const button = menu(onPick);
    fireEvent.click(button);
    fireEvent.click(screen.getByRole("menuitem", { name: /Copy image/ }));
    expect(onPick).toHaveBeenCalledWith("copy-image");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(button.textContent).toBe("Rendering…");
    expect((button as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole("status").textContent).toBe("Rendering…");
    await act(async () => {
      finish();
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(screen.getByRole("status").textContent).toBe(status);
    expect((button as HTMLButtonElement).disabled).toBe(false);
    await act(async () => void (await vi.advanceTimersByTimeAsync(STATUS_LINGER_MS - 1)));
    expect(screen.getByRole("status").textContent).toBe(status);
    await act(async () => void (await vi.advanceTimersByTimeAsync(1)));
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("is disabled without options, and a disabled option cannot be picked", () => {
    render(<ShareMenu label="Share deck card" options={[]} onPick={() => undefined} />);
    expect((screen.getByRole("button", { name: /Share deck card/ }) as HTMLButtonElement).disabled).toBe(true);
    cleanup();
    const onPick = vi.fn();
    render(<ShareMenu label="Share deck card" options={[{ id: "session", label: "This session", detail: "Today’s play block", disabled: true }]} onPick={onPick} />);
    fireEvent.click(screen.getByRole("button", { name: /Share deck card/ }));
    fireEvent.click(screen.getByRole("menuitem", { name: /This session/ }));
    expect(onPick).not.toHaveBeenCalled();
  });

  it("has a single-action variant that behaves the same", async () => {
    const onShare = vi.fn(() => Promise.resolve("Saved PNG — drop it into Discord or X"));
    render(<ShareButton label="Share Chandra card" detail="Theme promo PNG for socials" onShare={onShare} />);
    const button = screen.getByRole("button", { name: /Share Chandra card/ });
    await act(async () => {
      fireEvent.click(button);
    });
    expect(onShare).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("status").textContent).toBe("Saved PNG — drop it into Discord or X");
  });
});

describe("saving through the page's download", () => {
  const png = new Blob([new Uint8Array([1, 2, 3])], { type: "image/png" });

  function clicks() {
    const seen: { href: string; download: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      seen.push({ href: this.href, download: this.download });
    });
    return seen;
  }

  it("downloads under the file name and, in a plain browser, is done at once", async () => {
    const seen = clicks();
    await saveBlob(png, "marrowlight-recap.png");
    expect(seen).toHaveLength(1);
    expect(seen[0].download).toBe("marrowlight-recap.png");
    expect(seen[0].href.startsWith("blob:")).toBe(true);
  });

  it.each([
    [{ name: "marrowlight-recap.png", ok: true, file: "/home/p/Downloads/marrowlight-recap (2).png" }, null],
    [{ name: "marrowlight-recap.png", ok: false, error: "No space left on device" }, "No space left on device"],
    [{ name: "marrowlight-recap.png", ok: false }, "Could not save PNG"],
  ])("inside the desktop shell waits for the desktop's word on the write: %j", async (payload, failure) => {
    shell = installFakeShell();
    clicks();
    const saving = saveBlob(png, "marrowlight-recap.png");
    shell.fire("mlg://download", payload);
    if (failure === null) await expect(saving).resolves.toBeUndefined();
    else await expect(saving).rejects.toThrow(failure);
    expect(shell.listenerCount("mlg://download")).toBe(0);
  });

  it("answers each download by its name, else the oldest (a name the web view had to change)", async () => {
    shell = installFakeShell();
    const first = downloadOutcome("../a.png");
    const second = downloadOutcome("b.png");
    shell.fire("mlg://download", { name: "b.png", ok: true, file: "/d/b.png" });
    shell.fire("mlg://download", { name: "a.png", ok: false, error: "full" });
    await expect(second).resolves.toEqual({ ok: true, file: "/d/b.png", error: undefined });
    await expect(first).resolves.toEqual({ ok: false, file: undefined, error: "full" });
    expect(shell.listenerCount("mlg://download")).toBe(0);
  });

  it("gives up waiting after its time-out", async () => {
    vi.useFakeTimers();
    shell = installFakeShell();
    clicks();
    const saving = saveBlob(png, "marrowlight-recap.png");
    const checked = expect(saving).rejects.toThrow("Could not save PNG");
    await vi.advanceTimersByTimeAsync(30_000);
    await checked;
  });
});
