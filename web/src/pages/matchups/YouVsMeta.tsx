// "You vs the meta" on the Decks page: the player's own decks, by name, against today's ranked
// archetypes of the board's format.
import { useMemo } from "react";
import { metaListForName } from "../../decklists/metaList";
import { useAppStore } from "../../store";
import { percentLabel, verdictClass } from "../../tracker/records";
import { dailyFormat, edgeText, youVsMeta } from "./dailyPanels";
import "./matchups.css";

export default function YouVsMeta() {
  const meta = useAppStore((s) => s.meta);
  const mode = useAppStore((s) => s.mode);
  const dailyFormatId = useAppStore((s) => s.dailyFormatId);
  const matches = useAppStore((s) => s.trackerMatches);
  const openDeck = useAppStore((s) => s.openDeck);
  const format = dailyFormat(meta, dailyFormatId);
  const view = useMemo(() => (meta && format ? youVsMeta(matches, meta, format, mode) : null), [matches, meta, format, mode]);
  if (!meta || !format || !view) return null;
  const MODE = mode.toUpperCase();
  return (
    <section className="panel you-vs you-vs-meta">
      <p className="eyebrow">You vs the meta</p>
      {matches.length === 0 ? (
        <p className="muted">Once the tracker records matches, this panel compares your winrate on each ranked archetype to its meta share.</p>
      ) : (
        <>
          <h3>
            {`${format.name} · ${MODE}`}
            {view.best ? ` · best for you: ${view.best.archetype} (${percentLabel(view.best.rate)})` : ""}
          </h3>
          {!view.anyGames ? (
            <p className="muted">No name matches yet between your Arena decks and today's board — rename or keep playing.</p>
          ) : (
            <table>
              <thead>
                <tr>
                  <th>#</th>
                  <th>Archetype</th>
                  <th>Meta %</th>
                  <th>You</th>
                  <th title="Last up to 5 matches on this deck (oldest → newest)">Form</th>
                  <th>WR</th>
                  <th title="Your WR minus 50% baseline (positive = beating coin-flip)">Edge</th>
                </tr>
              </thead>
              <tbody>
                {view.rows.map((r) => {
                  const target = r.games > 0 ? metaListForName(r.archetype, meta, { formatId: format.id, mode }) : null;
                  return (
                    <tr key={r.deckId} data-archetype={r.archetype}>
                      <td>{r.metaRank}</td>
                      <td>
                        {target ? (
                          <button type="button" className="link" title="Open meta list" onClick={() => openDeck(target.deckId)}>
                            <bdi>{r.archetype}</bdi>
                          </button>
                        ) : (
                          <bdi>{r.archetype}</bdi>
                        )}
                      </td>
                      <td>{r.metaShare.toFixed(1)}</td>
                      <td>{r.games > 0 ? `${r.wins}–${r.losses}` : "—"}</td>
                      <td>{r.form}</td>
                      <td className={r.rate !== null ? verdictClass(r.rate) : undefined}>{percentLabel(r.rate)}</td>
                      <td title="Your WR minus 50% baseline (positive = beating coin-flip)">{edgeText(r.edge)}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
        </>
      )}
    </section>
  );
}
