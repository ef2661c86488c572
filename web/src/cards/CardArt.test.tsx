// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CardArt, CardArtStrip, CardServiceContext, SetCardImage } from "./CardArt";

const ID = "aec5d380-d354-4750-931a-6c91853e2edc";
const OTHER = "bec5d380-d354-4750-931a-6c91853e2edc";

afterEach(cleanup);

function withService(node: React.ReactNode, service: { imageByName?: (n: string) => Promise<string | null>; imageById?: (id: string) => Promise<string | null> }) {
  const value = {
    imageByName: vi.fn(service.imageByName ?? (async () => null)),
    imageById: vi.fn(service.imageById ?? (async () => null)),
  };
  render(<CardServiceContext.Provider value={value}>{node}</CardServiceContext.Provider>);
  return value;
}

describe("card art", () => {
  it("shows the image of a known id at once, without asking the service", () => {
    const service = withService(<CardArt name="Bolt" id={ID} size="art_crop" />, {});
    const img = screen.getByRole("img") as HTMLImageElement;
    expect(img.getAttribute("src")).toBe(`https://cards.scryfall.io/art_crop/front/a/e/${ID}.jpg`);
    expect([img.getAttribute("loading"), img.getAttribute("decoding"), img.getAttribute("referrerpolicy")]).toEqual(["lazy", "async", "no-referrer"]);
    expect(service.imageByName).not.toHaveBeenCalled();
  });

  it("looks a name-only card up, showing a placeholder meanwhile", async () => {
    let answer!: (url: string | null) => void;
    withService(<CardArt name="Bolt" />, { imageByName: () => new Promise((r) => (answer = r)) });
    expect(document.querySelector(".card-art-loading")?.getAttribute("title")).toBe("Bolt");
    await act(async () => answer("https://cards.scryfall.io/small/front/a/e/x.jpg"));
    expect(screen.getByRole("img").getAttribute("src")).toBe("https://cards.scryfall.io/small/front/a/e/x.jpg");
  });

  it.each<[string, { name: string; id?: string }, string]>([
    ["a failed lookup", { name: "bolt" }, "B"],
    ["no id and no name", { name: " " }, "?"],
    ["an id that is no card id", { name: "bolt", id: "../x" }, "B"],
  ])("shows the lettered box after %s", async (_, props, letter) => {
    withService(<CardArt {...props} />, { imageByName: async () => null });
    await act(async () => {});
    const box = document.querySelector(".card-art-fallback")!;
    expect(box.classList.contains("card-art-loading")).toBe(false);
    expect(box.textContent).toBe(letter);
  });

  it("falls back when the image itself fails to load", () => {
    withService(<CardArt name="Bolt" id={ID} />, {});
    fireEvent.error(screen.getByRole("img"));
    expect(screen.getByRole("img").getAttribute("title")).toBe("Bolt (art unavailable)");
  });

  it("stacks at most the first five cards of a strip, the first on top", () => {
    const cards = Array.from({ length: 7 }, (_, i) => ({ name: `Card ${i}`, scryfallId: ID }));
    withService(<CardArtStrip cards={cards} />, {});
    const items = [...document.querySelectorAll<HTMLElement>(".card-art-strip__item")];
    expect(items.map((el) => el.style.zIndex)).toEqual(["5", "4", "3", "2", "1"]);
  });
});

describe("set card image", () => {
  it("switches to the service's current image once, then gives up", async () => {
    const service = withService(<SetCardImage id={ID} name="Bolt" imageVersion="17" />, {
      imageById: async () => `https://cards.scryfall.io/normal/front/b/e/${OTHER}.jpg`,
    });
    const img = () => screen.getByRole("img");
    expect(img().getAttribute("src")).toBe(`https://cards.scryfall.io/normal/front/a/e/${ID}.jpg?17`);
    await act(async () => fireEvent.error(img()));
    expect(img().getAttribute("src")).toContain(OTHER);
    fireEvent.error(img());
    expect(img().getAttribute("title")).toBe("Bolt (art unavailable)");
    expect(service.imageById).toHaveBeenCalledTimes(1);
  });

  it("shows the box when the service answers the same broken image", async () => {
    withService(<SetCardImage id={ID} name="Bolt" />, { imageById: async () => `https://cards.scryfall.io/normal/front/a/e/${ID}.jpg` });
    await act(async () => fireEvent.error(screen.getByRole("img")));
    expect(screen.getByRole("img").getAttribute("title")).toBe("Bolt (art unavailable)");
  });
});
