// The offline shell: when the page registers it, and what its service worker answers and how.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it, vi } from "vitest";
import { registerOfflineShell, shouldRegister } from "./offlineShell";

type Worker = {
  CACHE: string;
  SHELL: string[];
  strategyFor(request: { method: string; url: string }, scope: string): string | null;
  answer(worker: unknown, request: unknown, strategy: string): Promise<unknown>;
};

// The worker script as the browser gets it, with a module object to read its parts from.
const source = readFileSync(fileURLToPath(new URL("../../../glimmerfen/public/sw.js", import.meta.url)), "utf8");
const sw: Worker = (() => {
  const module = { exports: {} as Worker };
  new Function("module", "self", source)(module, {});
  return module.exports;
})();

function page(href: string, { framed = false, worker = true } = {}) {
  const register = vi.fn(() => Promise.reject(new Error("refused")));
  const win: Record<string, unknown> = { location: new URL(href), navigator: worker ? { serviceWorker: { register } } : {} };
  win.self = win;
  win.top = framed ? {} : win;
  return { win: win as unknown as Window, register };
}

describe("registering the offline shell", () => {
  it.each<[string, { framed?: boolean; worker?: boolean }, boolean]>([
    ["https://glimmerfen.example/", {}, true],
    ["http://localhost:4173/glimmerfen/index.html", {}, true],
    ["mlg-app://localhost/glimmerfen/index.html", {}, false],
    ["https://glimmerfen.example/", { framed: true }, false],
    ["https://glimmerfen.example/", { worker: false }, false],
  ])("%s %o", (href, options, want) => {
    expect(shouldRegister(page(href, options).win)).toBe(want);
  });

  it("registers sw.js from the page's folder with that folder as scope, and ignores a refusal", async () => {
    const { win, register } = page("https://site.example/glimmerfen/index.html?card=1");
    registerOfflineShell(win);
    expect(register).toHaveBeenCalledWith("https://site.example/glimmerfen/sw.js", { scope: "https://site.example/glimmerfen/" });
    await Promise.resolve();
  });
});

describe("the service worker", () => {
  const scope = "https://site.example/glimmerfen/";
  it.each<[string, string, string | null]>([
    ["GET", `${scope}assets/app-x.js`, "cache-first"],
    ["GET", `${scope}data/universe.bin`, "network-first"],
    ["GET", scope, "network-first"],
    ["POST", `${scope}index.html`, null],
    ["GET", "https://site.example/other/", null],
    ["GET", "https://cards.scryfall.io/small/front/a/b/x.jpg", null],
  ])("%s %s", (method, url, want) => {
    expect(sw.strategyFor({ method, url }, scope)).toBe(want);
  });

  it("keeps its cache name and caches the shell's files", () => {
    expect(sw.CACHE).toBe("glimmerfen-pwa-6");
    expect(sw.SHELL).toContain("./index.html");
    expect(sw.SHELL).toContain("./icon-512-maskable.png");
  });

  it("answers from the cache when the network fails, else fails with offline", async () => {
    const cached = new Map<string, string>([["hit", "cached copy"]]);
    const cache = { match: async (r: string) => cached.get(r), put: async () => {} };
    const worker = { caches: { open: async () => cache }, fetch: async () => Promise.reject(new TypeError("network")) };
    await expect(sw.answer(worker, "hit", "network-first")).resolves.toBe("cached copy");
    await expect(sw.answer(worker, "miss", "network-first")).rejects.toThrow("offline");
    const fresh = { ok: true, clone: () => "clone" };
    const put = vi.fn(async () => {});
    const online = { caches: { open: async () => ({ ...cache, put }) }, fetch: async () => fresh };
    await expect(sw.answer(online, "new", "cache-first")).resolves.toBe(fresh);
    expect(put).toHaveBeenCalledWith("new", "clone");
  });
});
