// The mark beside an opponent's archetype that the cards seen do not make sure of, with the same words
// on every page that names one.
import type { OpponentBasis } from "../archetypes/opponentNames";
import "./guessMark.css";

const COLOURS_TIP = "A guess: no ranked list matched the cards they showed, so their deck is named by its colours and curve.";
const FEW_CARDS_TIP = "A guess: only a few of the cards they showed are in this ranked list.";

// What a guess rests on, for one match.
export const guessTip = (basis: OpponentBasis): string => (basis === "colours" ? COLOURS_TIP : FEW_CARDS_TIP);

// The mark of a row that counts several matches, `guessed` of them named by a guess.
export function guessText(guessed: number, games: number): string {
  return guessed >= games ? "guess" : `${guessed} of ${games} guessed`;
}

export function rowGuessTip(guessed: number, games: number): string {
  const how = "from the colours and curve of the cards seen, or from only a few cards of a ranked list";
  return guessed >= games ? `Named by a guess, ${how}.` : `Named by a guess in ${guessed} of these ${games} matches, ${how}.`;
}

// The mark of one match's name, a word apart from the name it follows.
export function MatchGuessMark({ basis }: { basis: OpponentBasis }) {
  return (
    <>
      {" "}
      <small className="guess-mark" title={guessTip(basis)}>
        guess
      </small>
    </>
  );
}

// The mark of a row of several matches; nothing when none of them was a guess.
export function RowGuessMark({ guessed, games }: { guessed: number; games: number }) {
  if (!(guessed > 0)) return null;
  return (
    <>
      {" "}
      <small className="guess-mark" title={rowGuessTip(guessed, games)}>
        {guessText(guessed, games)}
      </small>
    </>
  );
}
