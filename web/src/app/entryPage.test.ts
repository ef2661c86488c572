// @vitest-environment happy-dom
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

// The entry page every window loads: its head and its one empty mount element.
// Tests run from the web folder.
const html = readFileSync(join(process.cwd(), "index.html"), "utf8");
const doc = new DOMParser().parseFromString(html, "text/html");

describe("entry page", () => {
  it.each([
    ["language", () => doc.documentElement.getAttribute("lang"), "en"],
    ["character set", () => doc.querySelector("meta[charset]")?.getAttribute("charset"), "UTF-8"],
    ["icon", () => doc.querySelector('link[rel="icon"]')?.getAttribute("href"), "/favicon.png"],
    ["viewport", () => doc.querySelector('meta[name="viewport"]')?.getAttribute("content"), "width=device-width, initial-scale=1.0"],
    ["colour scheme, dark first", () => doc.querySelector('meta[name="color-scheme"]')?.getAttribute("content"), "dark light"],
    ["title", () => doc.title, "Marrowlight"],
    ["one module script", () => [...doc.querySelectorAll("script")].map((s) => `${s.type} ${s.hasAttribute("src")}`).join(), "module true"],
    ["a body with only the empty mount element", () => doc.body.innerHTML.trim(), '<div id="root"></div>'],
  ])("%s", (_name, read, expected) => {
    expect(read()).toBe(expected);
  });
});
