// The coach's notes on the Decks page.
import { useMemo } from "react";
import { peekSeenCard } from "../../cards/arena";
import { useAppStore } from "../../store";
import { useSeenCards } from "../useSeenCards";
import { coachNotes } from "./coach";
import "./session.css";

export default function CoachNotes() {
  const matches = useAppStore((s) => s.trackerMatches);
  const meta = useAppStore((s) => s.meta);
  const mode = useAppStore((s) => s.mode);
  const setPage = useAppStore((s) => s.setPage);
  const cards = useSeenCards(matches);
  const notes = useMemo(() => {
    void cards;
    return coachNotes(matches, meta, mode, peekSeenCard);
  }, [matches, meta, mode, cards]);
  if (notes.length === 0) return null;
  return (
    <section className="panel coach-notes">
      <p className="eyebrow">Grounded notes</p>
      <p className="muted small">From your log + today's board · no AI</p>
      <ul>
        {notes.map((n) => (
          <li key={n.id}>
            <button type="button" className={`coach-note coach-note--${n.kind}`} data-note={n.id} onClick={() => setPage(n.nav)}>
              <strong>{n.label}</strong>
              <span className="muted small">{n.detail}</span>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
