import { describe, expect, it } from "vitest";
import { readSetsBundle, type FormatsBlock, type SetEntry } from "../../meta/setsReader";
import { buildSetsFixture } from "../../testing/setsFixture";
import {
  comingSets,
  futureGlyph,
  futureKindLabel,
  isDropDay,
  liveSets,
  resolveTrailer,
  rotationFlag,
  spoilerPercent,
  statusClass,
  statusLabel,
  trailerEmbedUrl,
  trailerWatchUrl,
} from "./radarModel";

const bundle = readSetsBundle(buildSetsFixture({ today: "2026-10-11" }).bundle)!;
const now = new Date(2026, 9, 11, 14).getTime();
const withArena = (set: SetEntry, arena: string | null, tabletop: string | null = null): SetEntry => ({ ...set, dates: { ...set.dates, arena, tabletop } });

describe("the radar's sections", () => {
  it("counts yesterday, today and tomorrow as drop days", () => {
    const set = bundle.sets[0];
    expect(["2026-10-09", "2026-10-10", "2026-10-11", "2026-10-12", "2026-10-13", null].map((d) => isDropDay(withArena(set, d), now))).toEqual([false, true, true, true, false, false]);
  });

  it("lists a set released on the game yesterday first among live sets, then newest first", () => {
    const codes = liveSets(bundle, now).map((s) => s.code);
    expect(codes).toEqual(["zqc", "zqd", "zqe", "zqf", "zqg", "zqh", "zqi", "zqj", "zqk"]);
  });

  it("lists coming sets drop day first, then by the game's date, else the paper date, soonest first", () => {
    const [a, b] = bundle.sets;
    const sets = [withArena({ ...a, code: "late" }, "2026-12-01"), withArena({ ...b, code: "paper" }, null, "2026-11-01"), withArena({ ...a, code: "tomorrow" }, "2026-10-12")];
    expect(comingSets({ ...bundle, sets }, now).map((s) => s.code)).toEqual(["tomorrow", "paper", "late"]);
  });

  it.each<[string, string, string]>([
    ["spoiling", "Spoilers live", "set-status set-status-spoiling"],
    ["announced", "Announced", "set-status set-status-announced"],
    ["live_on_arena", "On Arena", "set-status set-status-live_on_arena"],
    ["released", "Released", "set-status set-status-released"],
    ["preview window", "preview window", "set-status"],
  ])("labels the status %s", (status, label, classes) => {
    expect([statusLabel(status), statusClass(status)]).toEqual([label, classes]);
  });
});

describe("the spoiler meter", () => {
  it.each<[number, number, number]>([
    [135, 135, 100],
    [12, 0, 100],
    [0, 0, 0],
    [0, 135, 0],
    [67, 135, 50],
    [300, 135, 100],
    [Number.NaN, 135, 0],
    [-5, 10, 0],
  ])("%d of %d spoiled fills %d%%", (spoiled, expected, percent) => {
    expect(spoilerPercent(spoiled, expected)).toBe(percent);
  });
});

describe("trailers", () => {
  it.each<[string, string, { youtubeId: string; title: string } | undefined, string | undefined]>([
    ["the feed's own", "zqa", { youtubeId: "abcdefghijk", title: "Own" }, "abcdefghijk Own"],
    ["the feed's without a title", "zqa", { youtubeId: "abcdefghijk", title: "" }, "abcdefghijk Official announce trailer"],
    ["one known by code", "FRA", undefined, "oF8ouCqIAiY I Alone | Reality Fracture Official Trailer"],
    ["none", "zqa", undefined, undefined],
  ])("resolves %s", (_, code, feed, expected) => {
    const trailer = resolveTrailer(code, "Unknown Set", feed);
    expect(trailer ? `${trailer.youtubeId} ${trailer.title}` : undefined).toBe(expected);
  });

  it("knows a set by its name, blanks and case aside", () => {
    expect(resolveTrailer("", "  Kamigawa:   TITANBREACH ", undefined)?.youtubeId).toBe("cC6ebvZg-_Q");
  });

  it.each<[string, string, string]>([
    ["the program's own page", "mlg-app:", "https://marrowlight.app/yt-embed.html?v=zqTrailer01"],
    ["an http page", "http:", "https://www.youtube-nocookie.com/embed/zqTrailer01?rel=0&autoplay=1"],
    ["an https page", "https:", "https://www.youtube-nocookie.com/embed/zqTrailer01?rel=0&autoplay=1"],
  ])("embeds a video id on %s", (_, protocol, url) => {
    expect(trailerEmbedUrl(" zqTrailer01 ", protocol)).toBe(url);
  });

  it("sends an id that is no plain video id to the video host's embed, encoded", () => {
    expect(trailerEmbedUrl("short", "mlg-app:")).toBe("https://www.youtube-nocookie.com/embed/short?rel=0&autoplay=1");
    expect(trailerEmbedUrl("a/../b?c=1&d", "mlg-app:")).toBe("https://www.youtube-nocookie.com/embed/a%2F..%2Fb%3Fc%3D1%26d?rel=0&autoplay=1");
    expect(trailerWatchUrl("x&y")).toBe("https://www.youtube.com/watch?v=x%26y");
  });
});

describe("the rotation flag of a live set", () => {
  const formats = (exitDate: string | null, exitRough = ""): FormatsBlock => ({ standard: { sets: [{ code: "zqd", name: "", exitDate, exitRough, cardCount: 0 }] } });
  it.each<[string | null, string | undefined]>([
    ["2026-10-11", "Rotates today"],
    ["2026-10-12", "Rotates tomorrow"],
    ["2026-11-25", "Rotates 45d"],
    ["2026-11-26", undefined],
    ["2026-10-10", undefined],
    [null, undefined],
  ])("leaving on %s reads %s", (exitDate, label) => {
    expect(rotationFlag("zqd", formats(exitDate, "Q1 2027"), now, "en-US")?.label).toBe(label);
  });

  it("names the day it leaves, and nothing for a set Standard does not list", () => {
    expect(rotationFlag("zqd", formats("2026-10-20"), now, "en-US")?.tooltip).toBe("Leaves Standard Oct 20, 2026");
    expect(rotationFlag("zzz", formats("2026-10-20"), now)).toBeUndefined();
  });
});

describe("future sets", () => {
  it.each<[string, string, string, string]>([
    ["Universes Beyond: Zq Horizons", "universes-beyond", "UB", "Universes Beyond"],
    ["Zq Horizons", "universes-beyond", "Z", "Universes Beyond"],
    ["  étoile", "in-universe", "É", "Magic worlds"],
  ])("%s (%s) shows %s", (name, kind, glyph, label) => {
    expect([futureGlyph({ name, kind }), futureKindLabel(kind)]).toEqual([glyph, label]);
  });
});
