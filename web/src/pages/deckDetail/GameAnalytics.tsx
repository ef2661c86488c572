import { useMemo } from "react";
import { seenCardIds } from "../../archetypes";
import { opponentSplits } from "../../archetypes/opponentNames";
import { useAppStore } from "../../store";
import { firstLandSplit, mulliganSplit, percentLabel, pointsLabel, sideboardSplit } from "../../tracker/records";
import type { TrackedMatch } from "../../tracker/types";
import { RowGuessMark } from "../GuessMark";
import { useOpponentContext } from "../opponentContext";
import { accLabel, boardShares, fieldRate, fieldRateLine } from "./analytics";
import type { MetaFormat } from "../../meta/eventFormat";
import { MatchupsShare } from "../../share/DeckShares";

// "Game analytics" of the visible matches: game 1 against post-board, mulligans, first land, the
// expected rate against the deck's own board and the splits per opponent archetype, each opponent
// named as every page names it.
export function GameAnalytics({ matches, deckFormat, deckName = "" }: { matches: readonly TrackedMatch[]; deckFormat: MetaFormat | undefined; deckName?: string }) {
  const meta = useAppStore((s) => s.meta);
  const openDeck = useAppStore((s) => s.openDeck);
  const context = useOpponentContext(matches);
  const seen = useMemo(() => seenCardIds(matches), [matches]);
  const rows = useMemo(() => opponentSplits(matches, context), [matches, context]);
  // Each walks every game of the visible matches: once per list, not at every draw of the page.
  const sb = useMemo(() => sideboardSplit(matches), [matches]);
  const mull = useMemo(() => mulliganSplit(matches), [matches]);
  const land = useMemo(() => firstLandSplit(matches), [matches]);
  const field = fieldRate(rows, boardShares(meta, deckFormat));
  if (sb.matchesConsidered === 0 && mull.stamped === 0 && land.stamped === 0 && rows.length === 0 && seen.length === 0) return null;
  return (
    <section className="panel game-analytics">
      <p className="eyebrow">Game analytics</p>
      <h3>
        Sideboard &amp; matchups<span className="muted small"> · decided games only, from your log</span>
      </h3>
      {rows.length > 0 ? <MatchupsShare deckName={deckName} matches={matches} rows={rows} /> : null}
      {sb.matchesConsidered > 0 ? (
        <p>
          <strong>Bo3: game 1 vs post-board</strong> {`${accLabel(sb.g1)} → ${accLabel(sb.post)}`}
          {sb.delta !== null ? ` · ${pointsLabel(sb.delta)} after siding` : ""}
        </p>
      ) : null}
      {mull.stamped > 0 ? (
        <p>
          <strong>{`Mulligans · ${mull.stamped} stamped ${mull.stamped === 1 ? "game" : "games"}`}</strong>{" "}
          {`Keep 7: ${percentLabel(mull.keep7Rate)}`}
          {mull.average !== null ? ` · avg ${mull.average.toFixed(2)} mulls` : ""}
          {mull.buckets.length > 1
            ? mull.buckets.map((b) => (
                <span key={b.mulligans} className="muted small">
                  {" "}
                  {b.mulligans === 0 ? `7-card: ${accLabel(b)}` : `−${b.mulligans}: ${accLabel(b)}`}
                </span>
              ))
            : null}
        </p>
      ) : null}
      {land.stamped > 0 ? (
        <p>
          <strong>{`First land · avg turn ${land.averageTurn === null ? "—" : land.averageTurn.toFixed(1)}`}</strong>
          {land.early.games > 0 ? <span className="muted small">{` T1–2: ${accLabel(land.early)}`}</span> : null}
          {land.onThree.games > 0 ? <span className="muted small">{` T3: ${accLabel(land.onThree)}`}</span> : null}
          {land.late.games > 0 ? <span className="muted small">{` T4+: ${accLabel(land.late)}`}</span> : null}
        </p>
      ) : null}
      {field ? (
        <p>
          <strong>Vs the field (meta-weighted, ≥3 games per matchup)</strong> {fieldRateLine(field)}
        </p>
      ) : null}
      {rows.length > 0 ? (
        <>
          <table className="table">
            <thead>
              <tr>
                <th>Vs archetype</th>
                <th>Matches</th>
                <th>WR</th>
                <th title="Last up to 5 matches vs this archetype (oldest → newest)">Form</th>
                <th>Play</th>
                <th>Draw</th>
                <th>G1</th>
                <th>Post-board</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.archetype}>
                  <td>
                    {r.deckId ? (
                      <button type="button" className="link" onClick={() => openDeck(r.deckId)}>
                        {r.archetype}
                      </button>
                    ) : (
                      r.archetype
                    )}
                    <RowGuessMark guessed={r.guessed} games={r.wins + r.losses} />
                  </td>
                  <td>{`${r.wins}–${r.losses}`}</td>
                  <td>{percentLabel(r.rate)}</td>
                  <td>{r.form}</td>
                  <td>{accLabel(r.play)}</td>
                  <td>{accLabel(r.draw)}</td>
                  <td>{accLabel(r.g1)}</td>
                  <td>{accLabel(r.post)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <p className="muted small">
            Opponent archetypes are read from the cards seen in your matches, as on every page: against today's ranked lists, else by their colours and curve, marked as a guess.
          </p>
        </>
      ) : seen.length > 0 ? (
        <p className="muted">
          {context.candidates.length === 0
            ? "Opponent cards are recorded, but today's meta isn't loaded — matchup rows appear once the deck feed syncs."
            : "Opponent cards recorded, but none matched today's board closely enough to name a matchup yet."}
        </p>
      ) : (
        <p className="muted">No opponent card fingerprints on this deck yet — future matches fill in the matchup table automatically.</p>
      )}
    </section>
  );
}
