// Friends' shared records on the Climb page, for a signed-in user with at least one friend.
import { useEffect, useState } from "react";
import { friendLines, rankFriends, winrateOf, type FriendLine } from "../../cloud/friends";
import { useAppStore } from "../../store";
import { verdict } from "../../tracker/records";

export function FriendsBoard({ seasonOrdinal }: { seasonOrdinal: number | null }) {
  const signedIn = useAppStore((s) => Boolean(s.authName));
  const [scope, setScope] = useState<"season" | "all">("season");
  const [lines, setLines] = useState<FriendLine[]>([]);
  const season = scope === "season" ? seasonOrdinal : null;
  useEffect(() => {
    if (!signedIn) return;
    let current = true;
    friendLines(season)
      .catch(() => [])
      .then((answer) => {
        if (current) setLines(Array.isArray(answer) ? answer : []);
      });
    return () => {
      current = false;
    };
  }, [signedIn, season]);
  // The user's own line alone is no league.
  if (!signedIn || lines.length < 2) return null;
  const ranked = rankFriends(lines);
  return (
    <section className="panel climb-friends">
      <header className="climb-path__head">
        <h3>Friends</h3>
        <div className="chip-row" role="group" aria-label="Friends scope">
          <button type="button" className={`chip${scope === "season" ? " chip--active" : ""}`} title="This ranked season only" onClick={() => setScope("season")}>
            Season
          </button>
          <button type="button" className={`chip${scope === "all" ? " chip--active" : ""}`} title="Everything they have shared" onClick={() => setScope("all")}>
            All time
          </button>
        </div>
      </header>
      <table className="climb-friends__table">
        <thead>
          <tr>
            <th>#</th>
            <th>Player</th>
            <th>Matches</th>
            <th>W–L</th>
            <th>Win rate</th>
            <th>Best rank</th>
          </tr>
        </thead>
        <tbody>
          {ranked.map((line, i) => {
            const rate = winrateOf(line);
            return (
              <tr key={line.userId} className={line.isMe ? "is-me" : undefined}>
                <td>{i + 1}</td>
                <td>
                  <bdi>{line.name}</bdi>
                  {line.isMe ? " · you" : ""}
                </td>
                <td>{line.matches}</td>
                <td>{`${line.wins}–${line.losses}`}</td>
                <td className={rate === null ? undefined : verdict(rate)}>{rate === null ? "—" : `${Math.round(rate * 100)}%`}</td>
                <td>{line.bestRank ?? "—"}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <p className="muted small">Only what each player chose to share. A friend with sharing switched off shows zeroes — nothing is inferred about them.</p>
    </section>
  );
}
