// The Account card of Settings ("settings.account"): signing in with Google or Discord in the system
// browser, who is signed in, and for a signed-in user the sharing switch, friends and the profile page.
// Shown only inside the desktop shell. `AccountPart` is the card's body, for a card of the Settings
// table that draws the title itself; `AccountCard` is the whole card.
import { inDesktopShell } from "../../bridge/native";
import { useLocale } from "../../i18n";
import { useAppStore } from "../../store";
import type { Provider } from "../auth";
import { FriendsSection } from "./FriendsSection";
import { ProfileSection } from "./ProfileSection";
import { SharingSwitch } from "./SharingSwitch";
import "../cloud.css";

export const ACCOUNT_INTRO =
  "Entirely optional and free. Everything the app does today keeps working signed out, and always will — an account only adds extra features that need a server, like syncing between machines.";
export const ACCOUNT_CLOSING =
  "Google and Discord open your normal browser rather than a window inside the app, so you can see the real address bar — and because Google refuses sign-in from embedded windows. There is no password to set or forget either way.";

function WhatGetsShared() {
  return (
    <div className="cloud-shared">
      <p>
        <strong>What gets shared</strong>, per match:
      </p>
      <ul>
        <li>which archetype you played and which you faced</li>
        <li>win or loss, who was on the play, and the format</li>
        <li>your rank and when it happened</li>
      </ul>
      <p className="muted small">
        Never your opponent's name, your Arena name, or your decklists. Turning this off deletes everything you've shared from the server, not just future
        matches.
      </p>
    </div>
  );
}

export function AccountPart() {
  const authName = useAppStore((s) => s.authName);
  const authError = useAppStore((s) => s.authError);
  const authPending = useAppStore((s) => s.authPending);
  const setAuthPending = useAppStore((s) => s.setAuthPending);
  const setAuthResult = useAppStore((s) => s.setAuthResult);
  const signOutCloud = useAppStore((s) => s.signOutCloud);
  if (!inDesktopShell()) return null;

  const signIn = async (provider: Provider) => {
    setAuthPending(true);
    try {
      const auth = await import("../auth");
      await auth.startSignIn(provider);
    } catch (err) {
      const message = err instanceof Error && err.message ? err.message : "Could not start sign-in.";
      setAuthResult({ status: "error", message });
    }
  };

  return (
    <div className="cloud-account">
      <p className="muted">{ACCOUNT_INTRO}</p>
      {authName ? (
        <>
          <div className="cloud-row">
            <span>{`Signed in as ${authName}`}</span>
            <button type="button" className="btn btn--small" onClick={() => void signOutCloud()}>
              Sign out
            </button>
          </div>
          <SharingSwitch />
          <FriendsSection />
          <ProfileSection />
          <WhatGetsShared />
        </>
      ) : (
        <>
          <div className="cloud-row">
            <button type="button" className="btn" disabled={authPending} onClick={() => void signIn("google")}>
              Sign in with Google
            </button>
            <button type="button" className="btn" disabled={authPending} onClick={() => void signIn("discord")}>
              Sign in with Discord
            </button>
          </div>
          {authPending ? <p className="muted">Finish signing in in your browser…</p> : null}
        </>
      )}
      {authError ? (
        <p className="cloud-error" role="alert">
          {authError}
        </p>
      ) : null}
      <p className="muted small">{ACCOUNT_CLOSING}</p>
    </div>
  );
}

export function AccountCard() {
  const { t } = useLocale();
  if (!inDesktopShell()) return null;
  return (
    <section className="panel settings-card" aria-labelledby="settings-account">
      <h3 id="settings-account">{t("settings.account")}</h3>
      <AccountPart />
    </section>
  );
}
