// The profile page of the Account card: the handle of the public page, an optional display name, and
// whether the page is public. Off unless the user turns it on.
import { useEffect, useRef, useState } from "react";
import { openExternal } from "../../bridge/openExternal";
import { SITE_HOST } from "../../generated/buildSettings";
import { profileLink } from "../publicLinks";

export function ProfileSection() {
  const [held, setHeld] = useState<string | null>(null);
  const [isPublic, setIsPublic] = useState(false);
  const [handle, setHandle] = useState("");
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  // What the user typed before the stored settings arrived is kept: the answer fills only untouched fields.
  const typed = useRef({ handle: false, name: false });

  useEffect(() => {
    let alive = true;
    void import("../profile").then(async (p) => {
      const settings = await p.fetchProfileSettings();
      if (!alive || !settings) return;
      setHeld(settings.handle);
      setIsPublic(settings.profilePublic);
      if (!typed.current.handle) setHandle(settings.handle ?? "");
      if (!typed.current.name) setName(settings.displayName ?? "");
    });
    return () => {
      alive = false;
    };
  }, []);

  const claim = async () => {
    setBusy(true);
    setMessage(null);
    try {
      const p = await import("../profile");
      const got = await p.claimHandle(handle);
      setHeld(got);
      setHandle(got);
    } catch (err) {
      setMessage(err instanceof Error && err.message ? err.message : "Could not save that name.");
    } finally {
      setBusy(false);
    }
  };

  const saveName = async () => {
    setBusy(true);
    setMessage(null);
    try {
      const p = await import("../profile");
      setName((await p.setDisplayName(name)) ?? "");
    } catch (err) {
      setMessage(err instanceof Error && err.message ? err.message : "Could not save that name.");
    } finally {
      setBusy(false);
    }
  };

  const flipPublic = async (next: boolean) => {
    setIsPublic(next);
    setMessage(null);
    try {
      const p = await import("../profile");
      await p.setProfilePublic(next);
    } catch (err) {
      setIsPublic(!next);
      setMessage(err instanceof Error && err.message ? err.message : "Could not update visibility.");
    }
  };

  return (
    <div className="cloud-profile">
      <p>
        <strong>Your profile page</strong> — a public page you can share, showing your record and the decks you play. Off unless you turn it on.
      </p>
      <div className="cloud-row">
        <label>
          {`${SITE_HOST}/u/`}
          <input
            type="text"
            placeholder="your-name"
            maxLength={24}
            spellCheck={false}
            value={handle}
            disabled={busy}
            onChange={(e) => {
              typed.current.handle = true;
              setHandle(e.currentTarget.value);
            }}
          />
        </label>
        <button type="button" className="btn btn--small" disabled={busy || handle.trim() === ""} onClick={() => void claim()}>
          {busy ? "Saving…" : held ? "Change" : "Claim"}
        </button>
      </div>
      {held ? (
        <>
          <div className="cloud-row">
            <label>
              Display name (optional) — blank shows your handle
              <input
                type="text"
                placeholder={held}
                maxLength={40}
                value={name}
                disabled={busy}
                onChange={(e) => {
                  typed.current.name = true;
                  setName(e.currentTarget.value);
                }}
              />
            </label>
            <button type="button" className="btn btn--small" disabled={busy} onClick={() => void saveName()}>
              Save name
            </button>
          </div>
          <p className="muted small">Your real name is never used here — this is blank unless you fill it in.</p>
          <label className="cloud-switch">
            <input type="checkbox" checked={isPublic} onChange={(e) => void flipPublic(e.currentTarget.checked)} />
            <span>
              <strong>Make my profile page public</strong>
              <em>Anyone with the link can see it — and search engines can index it</em>
            </span>
          </label>
          {isPublic ? (
            <p className="muted small">
              Live at{" "}
              <a
                href={profileLink(held)}
                onClick={(e) => {
                  e.preventDefault();
                  void openExternal(profileLink(held));
                }}
              >{`${SITE_HOST}/u/${held}`}</a>
              . Stats only appear while match sharing is on.
            </p>
          ) : null}
        </>
      ) : null}
      {message ? (
        <p className="cloud-error" role="alert">
          {message}
        </p>
      ) : null}
    </div>
  );
}
