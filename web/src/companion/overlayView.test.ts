import { describe, expect, it } from "vitest";
import { translateIn } from "../i18n";
import { readLiveMatch, type LiveMatch } from "./liveMatch";
import { barWords, overlayView, type OverlayViewInput, type Translate } from "./overlayView";

const english: Translate = (key, values) => translateIn("en", key, values);
const german: Translate = (key, values) => translateIn("de", key, values);

const match = (over: Record<string, unknown> = {}): LiveMatch =>
  readLiveMatch({ matchId: "m1", phase: "playing", startedAt: 1, eventId: "Ladder", opponentName: "Rival", turn: 4, onPlay: true, ...over }, 10)!;

const input = (over: Partial<OverlayViewInput> = {}): OverlayViewInput => ({
  shown: match(),
  prefs: { density: "cozy", opacity: 0.8, idleDim: true, clickThrough: false },
  compact: true,
  chooser: false,
  companion: false,
  hovered: false,
  menuOpen: false,
  clickThroughAllowed: true,
  guess: null,
  matchup: undefined,
  queueKind: "ranked",
  ...over,
});

describe("the overlay's view of a match", () => {
  it.each<[string, Partial<OverlayViewInput>, string]>([
    ["an idle HUD bar dims", {}, "overlay-shell density-cozy is-compact is-dim"],
    ["a hovered one does not", { hovered: true }, "overlay-shell density-cozy is-compact"],
    ["nor one the pointer passes through", { prefs: { density: "cozy", opacity: 0.8, idleDim: true, clickThrough: true } }, "overlay-shell density-cozy is-compact"],
    ["click-through that the desktop cannot do leaves it dimming", { clickThroughAllowed: false, prefs: { density: "minimal", opacity: 0.8, idleDim: true, clickThrough: true } }, "overlay-shell density-minimal is-compact is-dim"],
    ["the normal window never dims", { companion: true }, "overlay-shell density-cozy is-compact is-companion"],
    ["the chooser is never drawn as a bar", { chooser: true }, "overlay-shell density-cozy"],
    ["an ended match says its result", { shown: match({ phase: "ended", result: "win" }) }, "overlay-shell density-cozy is-ended is-win is-compact"],
    ["a result is reduced to its letters", { hovered: true, shown: match({ result: "lo-ss!" }) }, "overlay-shell density-cozy is-loss is-compact"],
  ])("%s", (_name, over, classes) => {
    expect(overlayView(input(over), english).classes).toBe(classes);
  });

  it.each([
    ["win", "Victory"],
    ["loss", "Defeat"],
    ["draw", "Draw"],
    ["constructor", "Ended"],
    [undefined, "Ended"],
  ])("names the result %s as %s once the match has ended, and none while it plays", (result, pill) => {
    expect(overlayView(input({ shown: match({ phase: "ended", result }) }), english).resultPill).toBe(pill);
    expect(overlayView(input({ shown: match({ result }) }), english).resultPill).toBeUndefined();
  });

  it("explains the guess with what it knows", () => {
    const matchup = { rate: 67, wins: 2, losses: 1, guessed: 0, short: "67%", detail: "2–1 (67%) on this deck" };
    const title = (guess: OverlayViewInput["guess"], withMatchup: boolean) =>
      overlayView(input({ guess, matchup: withMatchup ? matchup : undefined }), english).guessTitle;
    expect(title(null, true)).toBeUndefined();
    expect(title({ archetype: "Azorius Control" }, false)).toBe("Inferred from cards seen");
    expect(title({ archetype: "Azorius Control", confidence: 0.8 }, false)).toBe("Inferred from cards seen · 80% confidence");
    expect(title({ archetype: "Azorius Control" }, true)).toBe("Inferred from cards seen · your record vs Azorius Control: 2–1 (67%) on this deck");
    expect(title({ archetype: "Azorius Control", confidence: 0.8 }, true)).toBe(
      "Inferred from cards seen · 80% confidence · your record vs Azorius Control: 2–1 (67%) on this deck",
    );
  });

  // A narrow bar leaves out whole words of the guess, never a "·" without the word after it.
  it.each<[string, OverlayViewInput["guess"], boolean, string[] | undefined]>([
    ["no guess", null, true, undefined],
    ["a name without confidence", { archetype: "Azorius Control" }, true, [" · Azorius", " Control"]],
    ["with its confidence", { archetype: "Mono-Red Aggro", confidence: 0.524 }, true, [" · Mono-Red", " Aggro", " 52%"]],
    ["with the matchup once expanded", { archetype: "Azorius Control", confidence: 0.8 }, false, [" · Azorius", " Control", " 80%", " · 67%"]],
  ])("writes the bar's guess in pieces: %s", (_name, guess, compact, words) => {
    const matchup = { rate: 67, wins: 2, losses: 1, guessed: 0, short: "67%", detail: "2–1 (67%) on this deck" };
    expect(overlayView(input({ guess, compact, matchup }), english).guessWords).toEqual(words);
  });

  it.each([
    ["", []],
    ["Simic", ["Simic"]],
    [" · Simic Ramp", [" · Simic", " Ramp"]],
    [" · 67% (2–1)", [" · 67%", " (2–1)"]],
    ["a  b", ["a", " ", " b"]],
  ])("splits %j before each blank that no · comes before", (text, words) => {
    expect(barWords(text)).toEqual(words);
    expect(barWords(text).join("")).toBe(text);
  });

  it("says the turn, the play or draw and the queue in the page's language", () => {
    const onDraw = input({ shown: match({ onPlay: false, opponentName: "  " }), queueKind: "unranked" });
    expect(overlayView(onDraw, english)).toMatchObject({
      opponent: "Opponent",
      turnTitle: "Turn 4 — on the draw",
      playDraw: { text: "Draw", title: "You are on the draw" },
      queueText: "Unranked",
    });
    const shown = overlayView(onDraw, german);
    expect(shown.opponent).toBe(translateIn("de", "overlay.opponent"));
    expect(shown.playDraw?.title).toBe(translateIn("de", "overlay.onDrawTitle"));
    expect(shown.playDraw?.title).not.toBe("You are on the draw");
    expect(overlayView(input({ shown: match({ turn: undefined, onPlay: undefined }), queueKind: "unknown" }), english)).toMatchObject({
      turnTitle: "",
      playDraw: undefined,
      queueText: undefined,
      opponent: "Rival",
    });
  });

  it("draws the normal window opaque and the HUD at the chosen opacity", () => {
    expect(overlayView(input({ companion: true }), english).alpha).toBe(1);
    expect(overlayView(input(), english).alpha).toBe(0.8);
  });
});
