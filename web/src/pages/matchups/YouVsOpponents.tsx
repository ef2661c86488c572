// "You vs opponents" on the Decks page: the record against the archetypes that the opponents' cards
// name among today's lists of the board's format.
import { useMemo } from "react";
import { useAppStore } from "../../store";
import { detailedLogsKnownOn } from "../../tracker/health";
import { percentLabel, verdictClass } from "../../tracker/records";
import { RowGuessMark } from "../GuessMark";
import { useOpponentContext } from "../opponentContext";
import { dailyFormat, matchesOfFormat, youVsOpponents } from "./dailyPanels";
import "./matchups.css";

export default function YouVsOpponents() {
  const meta = useAppStore((s) => s.meta);
  const mode = useAppStore((s) => s.mode);
  const dailyFormatId = useAppStore((s) => s.dailyFormatId);
  const matches = useAppStore((s) => s.trackerMatches);
  const openDeck = useAppStore((s) => s.openDeck);
  const logsOn = useAppStore((s) => detailedLogsKnownOn(s.trackerStatus));
  const format = dailyFormat(meta, dailyFormatId);
  const own = useMemo(() => (meta && format ? matchesOfFormat(matches, meta, format.id) : []), [matches, meta, format]);
  const context = useOpponentContext(own);
  const view = useMemo(() => (meta && format ? youVsOpponents(matches, meta, format, context) : null), [matches, meta, format, context]);
  if (!meta || !format || !view) return null;
  return (
    <section className="panel you-vs you-vs-opponents">
      <p className="eyebrow">You vs opponents</p>
      {matches.length === 0 ? (
        // Not "all on your PC": the numbers of the cards opponents show are looked up at the card
        // service, as the Data & privacy card says.
        <p className="muted">After the tracker sees cards the opponent plays, this panel matches them to today's ranked lists and shows your winrate by archetype.</p>
      ) : (
        <>
          <h3>{`${format.name} · ${mode.toUpperCase()} · inferred from cards seen in match`}</h3>
          {view.rows.length === 0 ? (
            <p className="muted">
              {view.anySeen
                ? "Cards were seen, but none matched today's board closely enough. Keep playing; signature cards unlock the match."
                : logsOn
                  ? "No opponent card fingerprints yet. Detailed Logs are on — the cards opponents cast or put into play are recorded as soon as they reveal some."
                  : "No opponent card fingerprints yet. Play with Detailed Logs on — cards they cast or put into play are recorded automatically."}
            </p>
          ) : (
            <table>
              <thead>
                <tr>
                  <th>Archetype</th>
                  <th>You</th>
                  <th title="Last up to 5 matches vs this archetype (oldest → newest)">Form</th>
                  <th>WR</th>
                </tr>
              </thead>
              <tbody>
                {view.rows.map((r) => (
                  <tr key={r.archetype} data-archetype={r.archetype}>
                    <td>
                      {r.deckId ? (
                        <button type="button" className="link" onClick={() => openDeck(r.deckId)}>
                          <bdi>{r.archetype}</bdi>
                        </button>
                      ) : (
                        <bdi>{r.archetype}</bdi>
                      )}
                      <RowGuessMark guessed={r.guessed} games={r.games} />
                    </td>
                    <td>{`${r.wins}–${r.losses}`}</td>
                    <td>{r.form}</td>
                    <td className={verdictClass(r.winrate)}>{percentLabel(r.winrate)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </>
      )}
    </section>
  );
}
