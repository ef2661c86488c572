// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { copyText } from "./clipboard";

afterEach(() => {
  document.body.innerHTML = "";
});

function fallbackDocument(result: boolean | Error) {
  const copied: string[] = [];
  const exec = vi.fn((command: string) => {
    if (result instanceof Error) throw result;
    const area = document.querySelector("textarea");
    if (command === "copy" && area) copied.push(area.value);
    return result;
  });
  Object.defineProperty(document, "execCommand", { value: exec, configurable: true });
  return { copied, exec };
}

describe("copyText", () => {
  it("uses the clipboard interface when it works, and nothing else", async () => {
    const writeText = vi.fn(async () => {});
    const { exec } = fallbackDocument(true);
    expect(await copyText("Deck\n4 Opt", { clipboard: { writeText }, document })).toBe(true);
    expect(writeText).toHaveBeenCalledWith("Deck\n4 Opt");
    expect(exec).not.toHaveBeenCalled();
  });

  it.each([
    ["refused", { writeText: async () => Promise.reject(new DOMException("denied", "NotAllowedError")) }],
    ["missing", undefined],
  ])("falls back to the copy command when the clipboard interface is %s, and cleans up", async (_case, clipboard) => {
    const { copied } = fallbackDocument(true);
    expect(await copyText("Deck\n4 Opt", { clipboard, document })).toBe(true);
    expect(copied).toEqual(["Deck\n4 Opt"]);
    expect(document.querySelector("textarea")).toBeNull();
  });

  it.each([
    ["answers false", false],
    ["throws", new Error("no")],
  ])("reports failure when both ways fail (the copy command %s)", async (_case, result) => {
    fallbackDocument(result);
    const clipboard = { writeText: async () => Promise.reject(new Error("denied")) };
    expect(await copyText("x", { clipboard, document })).toBe(false);
    expect(document.querySelector("textarea")).toBeNull();
  });
});
