// The help tour's sections, in order: what each page is for, in fixed English. The tour opens by
// itself once and later from the top bar's Help button.
import type { ReactNode } from "react";
import { useAppStore } from "../store";
import { detailedLogsKnownOn } from "../tracker/health";

export interface HelpSection {
  id: string;
  label: string;
  // The page "Take me there →" opens.
  page?: string;
  body: ReactNode;
}

// What leaves the PC, in the words the Settings page uses: the player's own records leave it only
// through the two switches, and the other requests are listed there. With sharing known to be on the
// tour says so rather than that both switches are off.
const OTHER_REQUESTS = "Data & privacy in Settings lists every other request the app makes.";
export function leavesThePc(sharing: boolean | null): string {
  if (sharing === true) {
    return `Match sharing is on, so your matches and decklists are backed up to your account (never an opponent's name or cards) and each match feeds the community numbers anonymously; besides it, only the daily status check in Settings sends anything of yours, while it is on. ${OTHER_REQUESTS}`;
  }
  return `Your matches, decks and stats leave this PC only if you switch on match sharing or the daily status check in Settings — both are off until you do, and signing in alone uploads nothing. ${OTHER_REQUESTS}`;
}

function LeavesThePc() {
  return <>{leavesThePc(useAppStore((s) => s.sharingOn))}</>;
}

// The first step follows what the tracker has read from Arena's log: once it says Detailed Logs are
// on, asking for them would send the player after a switch that is already set.
function DetailedLogsStep() {
  const on = useAppStore((s) => detailedLogsKnownOn(s.trackerStatus));
  if (on) {
    return (
      <li>
        <strong>Detailed Logs (Plugin Support)</strong> are already on in Arena, so the cards you and your opponents play are in its log.
      </li>
    );
  }
  return (
    <li>
      In Arena, turn on <strong>Options → Account → Detailed Logs (Plugin Support)</strong>.
    </li>
  );
}

export const HELP_SECTIONS: readonly HelpSection[] = [
  {
    id: "welcome",
    label: "Welcome",
    body: (
      <>
        <p>
          Marrowlight (MLG for short) puts today’s ranked Standard and Pioneer meta next to a private tracker that reads MTG
          Arena’s own log. <LeavesThePc />
        </p>
        <ol>
          <DetailedLogsStep />
          <li>Keep MLG running, or in the tray, while you play — matches are read as they happen.</li>
          <li>Browse Decks for the meta and Climb for your ladder run.</li>
        </ol>
        <p>The Help button in the top bar opens this tour again.</p>
      </>
    ),
  },
  {
    id: "decks",
    label: "Decks & Events",
    page: "daily",
    body: (
      <>
        <p>
          The daily board ranks today’s lists for each format. Switch between best-of-one and best-of-three with the Bo1 /
          Bo3 toggle; open any deck for its full list, curve and a one-click Arena import.
        </p>
        <p>
          The dot in the top bar says whether the meta is live or a cached copy from your last download. Events lists recent
          tournament results.
        </p>
      </>
    ),
  },
  {
    id: "stats",
    label: "My Stats",
    page: "stats",
    body: (
      <p>
        Everything the tracker saw: your record by deck, queue and period, the match history with the archetypes your
        opponents showed, fresh runs of a new build, and share cards to post a session.
      </p>
    ),
  },
  {
    id: "climb",
    label: "Climb",
    page: "climb",
    body: <p>Your rank over the season, charted by the deck you played, and the path of each ladder stretch.</p>,
  },
  {
    id: "matchups",
    label: "Matchups",
    page: "matchups",
    body: (
      <p>
        Your win rate against each archetype, inferred from the cards opponents revealed, next to the community’s numbers for
        the same pairing.
      </p>
    ),
  },
  {
    id: "overlay",
    label: "In-game overlay",
    body: (
      <>
        <p>
          While a match runs, the overlay shows your library with the odds of each draw, the sideboard and the opponent’s
          cards. Its bar collapses and expands; its settings are in Settings → In-game overlay. Click-through exists on
          Windows and macOS only — on Linux the overlay always takes the mouse. Play Arena in borderless windowed mode so the
          overlay can sit above it.
        </p>
        <p>
          A small badge sits in a corner while Arena runs. Match alerts appear top-right for 7 s; “Show alerts over fullscreen
          Arena” in Settings switches them.
        </p>
      </>
    ),
  },
  {
    id: "world",
    label: "Sets & Format Hub",
    page: "formats",
    body: <p>The set radar follows upcoming sets and their spoilers; the Format Hub shows what is legal, what rotates next and the ban lists.</p>,
  },
  {
    id: "settings",
    label: "Settings & shortcuts",
    page: "settings",
    body: (
      <>
        <p>
          The Interface card picks the launch page, the decklist layout and motion. Suggest / Report opens the feedback page
          for ideas and bugs.
        </p>
        <ul>
          <li>
            <kbd>1–8</kbd> — Decks · My Stats · Climb · Matchups · Sets · Format Hub · Events · Settings
          </li>
          <li>
            <kbd>Ctrl+K</kbd> — command palette
          </li>
          <li>
            <kbd>F11</kbd> — fullscreen
          </li>
        </ul>
      </>
    ),
  },
  {
    id: "privacy",
    label: "Data & privacy",
    body: (
      <>
        <p>
          MLG tails Arena’s <code>Player.log</code> on this PC and keeps your matches in <code>tracker-matches.jsonl</code>{" "}
          in its data folder. <LeavesThePc />
        </p>
        <p>
          Export your history as CSV from My Stats any time; deleting matches removes them from the file for real. MLG is a
          fan project, not affiliated with Wizards of the Coast.
        </p>
      </>
    ),
  },
];
