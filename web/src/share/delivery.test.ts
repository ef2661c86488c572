import { describe, expect, it, vi } from "vitest";
import { composeUrl, matchupsCaption, recordText, sessionCaption, weekCaption } from "./captions";
import { deliverPng, standardShareOptions, type DeliveryChannels } from "./delivery";
import { shareCard } from "./shareCard";
import { periodSummary } from "../tracker/periods";
import { aMatch } from "../testing/matches";

const png = new Blob([new Uint8Array([137, 80, 78, 71])], { type: "image/png" });

type Outcome = "ok" | "fails" | "fails silently";

// Channels whose every call is recorded; each can succeed, fail with a message or fail without one.
function channels({ save = "ok", copy = "ok", open = "ok" }: { save?: Outcome; copy?: Outcome | "none"; open?: Outcome } = {}) {
  const calls: string[] = [];
  const act = (what: Outcome, name: string) => (what === "ok" ? Promise.resolve() : Promise.reject(what === "fails" ? new Error(`${name} broke`) : new Error("")));
  const c: DeliveryChannels = {
    save: vi.fn((_blob: Blob, fileName: string) => {
      calls.push(`save ${fileName}`);
      return act(save, "disk");
    }),
    copyImage: vi.fn((image: Promise<Blob>) => {
      if (copy === "none") return null;
      calls.push("copy");
      return image.then(() => act(copy, "clipboard"));
    }),
    open: vi.fn((url: string) => {
      calls.push(`open ${url}`);
      return act(open, "opener");
    }),
  };
  return { c, calls };
}

describe("delivery roads", () => {
  it.each([
    ["save", {}, true, "Saved PNG — drop it into Discord or X", ["save card.png"]],
    ["save", { save: "fails" }, false, "disk broke", ["save card.png"]],
    ["save", { save: "fails silently" }, false, "Could not save PNG", ["save card.png"]],
    ["copy-image", {}, true, "Image copied — paste in Discord", ["copy"]],
    ["copy-image", { copy: "none" }, true, "Clipboard image unsupported here — PNG saved instead", ["save card.png"]],
    ["copy-image", { copy: "fails" }, true, "Could not copy image — PNG saved instead", ["copy", "save card.png"]],
    ["copy-image", { copy: "fails", save: "fails" }, false, "disk broke", ["copy", "save card.png"]],
    ["copy-image", { copy: "none", save: "fails silently" }, false, "Could not copy or save image", ["save card.png"]],
    ["post-x", {}, true, "Opened X — attach the saved PNG", ["save card.png", `open ${composeUrl("cap")}`]],
    // The player goes looking for the file to attach: a save that failed is said, not swallowed.
    ["post-x", { save: "fails" }, false, "Opened X — but the PNG was not saved: disk broke", ["save card.png", `open ${composeUrl("cap")}`]],
    ["post-x", { open: "fails silently" }, false, "Could not open X", ["save card.png", `open ${composeUrl("cap")}`]],
  ] as const)("%s with %j", async (destination, outcomes, ok, message, calls) => {
    const { c, calls: seen } = channels(outcomes);
    const result = await deliverPng(destination, Promise.resolve(png), "card.png", "cap", c);
    expect(result).toEqual({ ok, destination, message });
    expect(seen).toEqual(calls);
  });

  it("asks the clipboard inside the pick, before the card is drawn", () => {
    const { c } = channels();
    let finish: (b: Blob) => void = () => {};
    void deliverPng("copy-image", new Promise<Blob>((r) => (finish = r)), "card.png", "", c);
    expect(c.copyImage).toHaveBeenCalledTimes(1);
    finish(png);
  });

  it.each(["save", "copy-image", "post-x"] as const)("%s: a drawing failure is the answer and nothing is delivered", async (destination) => {
    const { c, calls } = channels();
    await expect(shareCard(destination, () => Promise.reject(new Error("Canvas not available")), "card.png", "", c)).rejects.toThrow("Canvas not available");
    expect(calls.filter((x) => x !== "copy")).toEqual([]);
  });

  it("survives a renderer that throws before it starts", async () => {
    const { c } = channels();
    await expect(
      shareCard("save", () => {
        throw new Error("PNG encode failed");
      }, "card.png", "", c),
    ).rejects.toThrow("PNG encode failed");
  });

  it("names the standard options with their details", () => {
    expect(standardShareOptions("local week only").map((o) => [o.id, o.label, o.detail])).toEqual([
      ["save", "Save PNG", "Downloads folder · local week only"],
      ["copy-image", "Copy image", "Paste straight into Discord"],
      ["post-x", "Post on X", "Opens compose + saves PNG to attach"],
    ]);
  });
});

describe("captions", () => {
  it.each([
    [5, 3, "5–3 (63%)"],
    [0, 0, "0–0"],
    [0, 4, "0–4 (0%)"],
  ])("a record of %d–%d reads %s", (w, l, text) => {
    expect(recordText(w, l)).toBe(text);
  });

  it("encodes a caption once, ampersands, hashes and line breaks included", () => {
    const caption = "R&D #1 · a\nb 100% done";
    const url = new URL(composeUrl(caption));
    expect(`${url.origin}${url.pathname}`).toBe("https://x.com/intent/tweet");
    expect(url.searchParams.get("text")).toBe(caption);
    expect(url.hash).toBe("");
    // Encoded once: the percent sign of "100%" is the only escaped percent.
    expect(composeUrl(caption).match(/%25/g)).toHaveLength(1);
    expect(composeUrl(caption)).not.toMatch(/%25(26|23|0A|20)/);
  });

  it("builds the week and session captions from a summary, empty parts dropped", () => {
    const at = Date.UTC(2026, 5, 10, 12);
    const list = [
      aMatch({ endedAt: at, result: "win", deckName: "Izzet", deckId: "i", myRank: "Gold 2" }),
      aMatch({ endedAt: at + 1, result: "win", deckName: "Izzet", deckId: "i", myRank: "Gold 1" }),
      aMatch({ endedAt: at + 2, result: "loss", deckName: "Izzet", deckId: "i" }),
    ];
    const s = periodSummary(list, { from: at, to: at + 10 });
    expect(weekCaption(s)).toBe("My week in Arena: 2–1 (67%) · Gold 2 → Gold 1 · Best deck: Izzet · Tracked locally with Marrowlight · https://marrowlight.app/#download");
    expect(sessionCaption(s)).toMatch(/^My Arena session: 2–1 \(67%\) · /);
    const none = periodSummary([], { from: at, to: at });
    expect(weekCaption(none)).toBe("My week in Arena: 0–0 · Tracked locally with Marrowlight · https://marrowlight.app/#download");
  });

  it("links the first row's meta deck from the matchups caption, its id encoded", () => {
    const rows = [
      { archetype: "Mono-Red Aggro", wins: 3, losses: 1, deckId: "std/red #1" },
      { archetype: "Dimir", wins: 1, losses: 2 },
      { archetype: "Golgari", wins: 0, losses: 1 },
      { archetype: "Boros", wins: 2, losses: 0 },
    ];
    expect(matchupsCaption("Izzet", 6, 4, rows)).toBe(
      "Izzet: 6–4 (60%) overall · vs Mono-Red Aggro 3–1, Dimir 1–2, Golgari 0–1 · Personal matchups · cards actually seen · Marrowlight · https://marrowlight.app/meta-web/deck/std%2Fred%20%231.html",
    );
    expect(matchupsCaption("Izzet", 0, 0, [])).toBe("Izzet: 0–0 overall · Personal matchups · cards actually seen · Marrowlight · https://marrowlight.app/#download");
  });
});
