// The friends of the Account card: the user's code to hand out, adding a friend's code, and the list
// of friends with what each shared. No chat, no requests: a code is the invitation.
import { useCallback, useEffect, useState } from "react";
import { copyText } from "../../decklists/clipboard";
import type { FriendLine } from "../friendRanking";

const COPIED_MS = 1500;

export function friendRecord(line: FriendLine): string {
  return line.matches > 0 ? `${line.wins}–${line.losses}` : "nothing shared";
}

export function FriendsSection() {
  const [code, setCode] = useState<string | null>(null);
  const [friends, setFriends] = useState<FriendLine[]>([]);
  const [input, setInput] = useState("");
  const [busy, setBusy] = useState(false);
  const [copied, setCopied] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  const reload = useCallback(async () => {
    const f = await import("../friends");
    const lines = await f.friendLines(null);
    setFriends(lines.filter((l) => !l.isMe));
  }, []);

  useEffect(() => {
    let alive = true;
    void import("../friends").then(async (f) => {
      const mine = await f.myFriendCode(false).catch(() => null);
      if (!alive) return;
      setCode(mine);
      const lines = await f.friendLines(null);
      if (alive) setFriends(lines.filter((l) => !l.isMe));
    });
    return () => {
      alive = false;
    };
  }, []);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };

  const copy = async () => {
    if (!code) return;
    if (await copyText(code)) {
      setCopied(true);
      setTimeout(() => setCopied(false), COPIED_MS);
    } else {
      setMessage("Could not copy — select it by hand.");
    }
  };

  const renew = () =>
    run(async () => {
      try {
        const f = await import("../friends");
        setCode(await f.myFriendCode(true));
        setMessage("New code. The old one no longer works.");
      } catch {
        setMessage("Could not change the code.");
      }
    });

  const add = () =>
    run(async () => {
      try {
        const f = await import("../friends");
        await f.addFriendByCode(input);
        setInput("");
        await reload();
        setMessage("Added.");
      } catch (err) {
        setMessage(err instanceof Error && err.message ? err.message : "Could not add that code.");
      }
    });

  const remove = (userId: string) =>
    run(async () => {
      try {
        const f = await import("../friends");
        await f.removeFriend(userId);
      } catch {
        // The list below shows what is still there.
      }
      await reload();
    });

  return (
    <div className="cloud-friends">
      <p>
        <strong>Friends</strong> — swap codes with people you actually play with and compare seasons on the Climb page. No chat, no requests: a code is the
        invitation.
      </p>
      <div className="cloud-row">
        <span>Your code</span>
        <code className="cloud-code">{code ?? "…"}</code>
        <button type="button" className="btn btn--small" disabled={busy || !code} onClick={() => void copy()}>
          {copied ? "Copied" : "Copy"}
        </button>
        <button
          type="button"
          className="btn btn--small"
          title="Issue a new code. Anyone who hasn't added you yet will need the new one."
          disabled={busy}
          onClick={() => void renew()}
        >
          New code
        </button>
      </div>
      <div className="cloud-row">
        <label>
          Add a friend's code{" "}
          <input
            type="text"
            maxLength={12}
            placeholder="ABCD2345"
            spellCheck={false}
            value={input}
            disabled={busy}
            onChange={(e) => setInput(e.currentTarget.value.toUpperCase())}
            onKeyDown={(e) => {
              if (e.key === "Enter" && input.trim() !== "") void add();
            }}
          />
        </label>
        <button type="button" className="btn btn--small" disabled={busy || input.trim() === ""} onClick={() => void add()}>
          Add
        </button>
      </div>
      {message ? <p className="muted small">{message}</p> : null}
      {friends.length > 0 ? (
        <ul className="cloud-friend-list">
          {friends.map((f) => (
            <li key={f.userId}>
              <bdi>{f.name}</bdi> <span className="muted">{friendRecord(f)}</span>{" "}
              <button type="button" className="btn btn--small" disabled={busy} onClick={() => void remove(f.userId)}>
                Remove
              </button>
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
