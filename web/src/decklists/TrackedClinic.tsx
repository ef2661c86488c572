import { useMemo } from "react";
import { CLINIC_EYEBROW, ClinicPanel } from "./ClinicPanel";
import { clinicListFromIds } from "./clinicLists";
import { useArenaCards } from "./useArenaCards";

// The clinic of a tracked deck: its ids resolved into both lists, then a collapsible clinic panel.
export function TrackedClinic(props: { deckName: string; main: readonly number[]; side: readonly number[]; preferredFormat?: string | null }) {
  const { cards, resolving } = useArenaCards(useMemo(() => [...props.main, ...props.side], [props.main, props.side]));
  const main = useMemo(() => clinicListFromIds(props.main, cards), [props.main, cards]);
  const side = useMemo(() => clinicListFromIds(props.side, cards), [props.side, cards]);
  if (props.main.length === 0) return null;
  if (resolving && main.length === 0) {
    return (
      <section className="clinic panel">
        <p className="eyebrow">{CLINIC_EYEBROW}</p>
        <p className="muted">Resolving card names…</p>
      </section>
    );
  }
  return <ClinicPanel deckName={props.deckName} main={main} side={side} preferredFormat={props.preferredFormat} resolving={resolving} collapsible />;
}
