import { useState } from "react";
import { lookupNamedCards, type NamedCardFacts } from "../cards/cardService";
import { ClinicPanel } from "./ClinicPanel";
import { clinicListFromNames } from "./clinicLists";
import type { ClinicEntry } from "./clinic";
import { parsePastedList } from "./pasteParser";

const PLACEHOLDER = ["Deck", "4 Llanowar Elves", "4 Steel Leaf Champion", "…", "", "Sideboard", "2 Duress"].join("\n");
const SHOWN_UNKNOWN = 6;

interface Compared {
  skipped: number;
  unknown: string[];
  main: ClinicEntry[];
  side: ClinicEntry[];
}

// "Not recognized: …" for the names the card data did not know (the first six, then how many more).
export function unknownNamesLine(unknown: readonly string[]): string {
  const more = unknown.length > SHOWN_UNKNOWN ? ` +${unknown.length - SHOWN_UNKNOWN} more` : "";
  return `Not recognized: ${unknown.slice(0, SHOWN_UNKNOWN).join(", ")}${more} — check the spelling; those cards are left out.`;
}

// Reads a pasted list and looks its names up; names the service did not answer are unknown.
export async function comparePasted(
  text: string,
  lookup: (names: readonly string[]) => Promise<Record<string, NamedCardFacts | null>> = lookupNamedCards,
): Promise<Compared> {
  const parsed = parsePastedList(text);
  const names = [...new Set([...parsed.main, ...parsed.side].map((e) => e.name))];
  let answers: Record<string, NamedCardFacts | null> = {};
  try {
    answers = names.length > 0 ? await lookup(names) : {};
  } catch {
    answers = {};
  }
  const main = clinicListFromNames(parsed.main, answers);
  const side = clinicListFromNames(parsed.side, answers);
  const unknown = [...main.unknown, ...side.unknown.filter((n) => !main.unknown.includes(n))];
  return { skipped: parsed.skipped.length, unknown, main: main.entries, side: side.entries };
}

// My Stats' "Paste a list": any export compared with today's closest ranked 75.
export function PastePanel() {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState("");
  const [busy, setBusy] = useState(false);
  const [compared, setCompared] = useState<Compared | null>(null);
  const compare = async () => {
    setBusy(true);
    try {
      setCompared(await comparePasted(text));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="panel paste-panel">
      <button type="button" className="link" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {`Paste a list ${open ? "▴" : "▾"}`}
      </button>{" "}
      <span className="muted small">Compare any Arena/MTGO export to today’s closest ranked 75</span>
      {open ? (
        <div className="paste-panel__body">
          <textarea rows={7} spellCheck={false} placeholder={PLACEHOLDER} value={text} onChange={(e) => setText(e.target.value)} aria-label="Pasted decklist" />
          <button type="button" className="btn" disabled={busy || text.trim() === ""} onClick={() => void compare()}>
            {busy ? "Resolving…" : "Compare"}
          </button>
          {compared ? (
            <>
              {compared.skipped > 0 ? <p className="muted small">{`${compared.skipped} ${compared.skipped === 1 ? "line" : "lines"} skipped`}</p> : null}
              {compared.unknown.length > 0 ? <p className="warning small">{unknownNamesLine(compared.unknown)}</p> : null}
              {compared.main.length > 0 ? (
                <ClinicPanel deckName="Pasted list" main={compared.main} side={compared.side} embedded />
              ) : (
                <p>Nothing usable parsed — paste “4 Card Name” lines (Arena’s Export button) and compare again.</p>
              )}
            </>
          ) : null}
        </div>
      ) : null}
    </section>
  );
}
