// The coach's notes on the Decks page.
import { useMemo } from "react";
import { useAppStore } from "../../store";
import { RowGuessMark } from "../GuessMark";
import { useOpponentContext } from "../opponentContext";
import { coachNotes } from "./coach";
import "./session.css";

export default function CoachNotes() {
  const matches = useAppStore((s) => s.trackerMatches);
  const meta = useAppStore((s) => s.meta);
  const mode = useAppStore((s) => s.mode);
  const setPage = useAppStore((s) => s.setPage);
  const context = useOpponentContext(matches);
  const notes = useMemo(() => coachNotes(matches, meta, mode, context), [matches, meta, mode, context]);
  if (notes.length === 0) return null;
  return (
    <section className="panel coach-notes">
      <p className="eyebrow">Grounded notes</p>
      <p className="muted small">From your log + today's board · no AI</p>
      <ul>
        {notes.map((n) => (
          <li key={n.id}>
            <button type="button" className={`coach-note coach-note--${n.kind}`} data-note={n.id} onClick={() => setPage(n.nav)}>
              <strong>
                {n.label}
                {n.guessed ? <RowGuessMark guessed={n.guessed.guessed} games={n.guessed.games} /> : null}
              </strong>
              <span className="muted small">{n.detail}</span>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
