// The friends' league on the Climb page: the signed-in user and their friends, ranked by wins over this
// season or all time. Hidden until there is at least one friend besides the user.
import { useEffect, useState } from "react";
import { percentLabel, verdictClass } from "../../tracker/records";
import { useAppStore } from "../../store";
import { rankFriends, winrateOf, type FriendLine } from "../friendRanking";
import "../cloud.css";

type Scope = "season" | "all";

export function FriendsBoard({ seasonOrdinal }: { seasonOrdinal: number | null }) {
  const authName = useAppStore((s) => s.authName);
  const [scope, setScope] = useState<Scope>("season");
  const [lines, setLines] = useState<FriendLine[]>([]);

  useEffect(() => {
    if (!authName) {
      setLines([]);
      return;
    }
    let alive = true;
    void import("../friends").then(async (f) => {
      const got = await f.friendLines(scope === "season" ? seasonOrdinal : null);
      if (alive) setLines(got);
    });
    return () => {
      alive = false;
    };
  }, [authName, scope, seasonOrdinal]);

  if (!authName || lines.length < 2) return null;
  const ranked = rankFriends(lines);
  return (
    <section className="panel cloud-board">
      <header className="cloud-row">
        <h3>Friends</h3>
        <div role="group" aria-label="Scope">
          <button type="button" className={`chip${scope === "season" ? " is-active" : ""}`} title="This ranked season only" onClick={() => setScope("season")}>
            Season
          </button>
          <button type="button" className={`chip${scope === "all" ? " is-active" : ""}`} title="Everything they have shared" onClick={() => setScope("all")}>
            All time
          </button>
        </div>
      </header>
      <table>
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
                <td className={rate === null ? undefined : verdictClass(rate)}>{percentLabel(rate)}</td>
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
