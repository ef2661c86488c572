// What the overlay's bar and header say about the shown match, as plain values: the shell's classes,
// the opponent, the result pill, the titles that explain the numbers and the queue chip. Texts come
// through `t`, so the view follows the page's language.
import type { TranslationKey, TranslationValues } from "../i18n";
import type { LiveMatch } from "./liveMatch";
import { percentText, playDrawLabel, type MatchupLine } from "./overlayModel";
import type { OverlayPrefs } from "./overlayPrefs";
import type { OverlayGuess, QueueKind } from "./seams";

export type Translate = (key: TranslationKey, values?: TranslationValues) => string;

export interface OverlayViewInput {
  shown: LiveMatch;
  prefs: Pick<OverlayPrefs, "density" | "opacity" | "idleDim" | "clickThrough">;
  compact: boolean;
  // The window-mode chooser is up.
  chooser: boolean;
  companion: boolean;
  hovered: boolean;
  menuOpen: boolean;
  // Whether this desktop lets the pointer through the window at all.
  clickThroughAllowed: boolean;
  guess: OverlayGuess | null;
  matchup: MatchupLine | undefined;
  queueKind: QueueKind;
}

export interface OverlayView {
  classes: string;
  // The panel's opacity (the normal window is opaque).
  alpha: number;
  opponent: string;
  // The result once the match has ended.
  resultPill?: string;
  guessTitle?: string;
  // The guess as the bar writes it, in the pieces a narrow bar leaves out whole: each word with the
  // blank before it, a "·" kept with the word after it. Joined, they are the guess's text.
  guessWords?: string[];
  turnTitle: string;
  playDraw?: { text: string; title: string };
  queueText?: string;
}

// The pieces of " · {archetype} {confidence} · {matchup}": the text split before each blank that does
// not follow a "·".
export function barWords(text: string): string[] {
  const words: string[] = [];
  let word = "";
  for (const ch of text) {
    if (ch === " " && word !== "" && !word.endsWith("·")) {
      words.push(word);
      word = "";
    }
    word += ch;
  }
  if (word !== "") words.push(word);
  return words;
}

function resultKey(result: string | undefined): TranslationKey {
  if (result === "win") return "common.victory";
  if (result === "loss") return "common.defeat";
  if (result === "draw") return "common.draw";
  return "common.ended";
}

export function overlayView(input: OverlayViewInput, t: Translate): OverlayView {
  const { shown, prefs, compact, chooser, companion, guess, matchup } = input;
  const ended = shown.phase === "ended";
  const clickThroughOn = input.clickThroughAllowed && prefs.clickThrough;
  const dim = !companion && prefs.idleDim && !input.hovered && !clickThroughOn && !input.menuOpen && !ended && !chooser;
  const classes = [
    "overlay-shell",
    `density-${prefs.density}`,
    ended ? "is-ended" : "",
    shown.result ? `is-${shown.result.replace(/[^a-z]/gi, "")}` : "",
    compact && !chooser ? "is-compact" : "",
    dim ? "is-dim" : "",
    companion ? "is-companion" : "",
  ]
    .filter(Boolean)
    .join(" ");

  let guessTitle: string | undefined;
  let guessWords: string[] | undefined;
  if (guess) {
    const pct = percentText(guess.confidence);
    const confidence = guess.confidence !== undefined ? ` ${pct}` : "";
    guessWords = barWords(` · ${guess.archetype}${confidence}${!compact && matchup ? ` · ${matchup.short}` : ""}`);
    if (guess.confidence !== undefined && matchup) guessTitle = t("overlay.inferredBoth", { pct, arch: guess.archetype, detail: matchup.detail });
    else if (guess.confidence !== undefined) guessTitle = t("overlay.inferredConf", { pct });
    else if (matchup) guessTitle = t("overlay.inferredMu", { arch: guess.archetype, detail: matchup.detail });
    else guessTitle = t("overlay.inferred");
  }

  const n = shown.turn;
  const turnTitle =
    n === undefined ? "" : shown.onPlay === true ? t("overlay.turnPlay", { n }) : shown.onPlay === false ? t("overlay.turnDraw", { n }) : t("overlay.turn", { n });
  const label = playDrawLabel(shown.onPlay);
  const playDraw =
    label === "Play"
      ? { text: t("overlay.play"), title: t("overlay.onPlayTitle") }
      : label === "Draw"
        ? { text: t("overlay.draw"), title: t("overlay.onDrawTitle") }
        : undefined;

  return {
    classes,
    alpha: companion ? 1 : prefs.opacity,
    opponent: shown.opponentName?.trim() || t("overlay.opponent"),
    resultPill: ended ? t(resultKey(shown.result)) : undefined,
    guessTitle,
    guessWords,
    turnTitle,
    playDraw,
    queueText: input.queueKind === "ranked" ? t("overlay.ranked") : input.queueKind === "unranked" ? t("overlay.unranked") : undefined,
  };
}
