// The Updates card: the running version, the update check and, with an update on offer, the way to it.
import { useEffect, useState } from "react";
import { openExternal } from "../../bridge/openExternal";
import { detectOs } from "../../shared/os";
import { APP_VERSION, SITE_PRIMARY } from "../../site/sites";
import { useAppStore } from "../../store";
import { readInstallState, type InstallState } from "../../update/updateCheck";
import { checkStatusText, updatesView } from "./updatesModel";

export function UpdatesPart() {
  const update = useAppStore((s) => s.updateAvailable);
  const updating = useAppStore((s) => s.updating);
  const progress = useAppStore((s) => s.updateProgress);
  const metaDate = useAppStore((s) => s.meta?.date);
  const checkForUpdates = useAppStore((s) => s.checkForUpdates);
  const installUpdate = useAppStore((s) => s.installUpdate);
  const [checking, setChecking] = useState(false);
  const [status, setStatus] = useState("");
  // What this copy can do with an update, asked once when the card opens.
  const [install, setInstall] = useState<InstallState | null>(null);
  useEffect(() => {
    let live = true;
    void readInstallState().then((state) => {
      if (live) setInstall(state);
    });
    return () => {
      live = false;
    };
  }, []);
  const os = detectOs();
  const view = updatesView(os, update, updating, progress, install);

  const check = async () => {
    setChecking(true);
    setStatus("Checking…");
    try {
      const result = await checkForUpdates();
      setStatus(checkStatusText(os, result, useAppStore.getState().updateAvailable, install));
    } catch (error) {
      setStatus(error instanceof Error && error.message ? error.message : "Update check failed");
    } finally {
      setChecking(false);
    }
  };

  return (
    <>
      <p>
        You’re on <strong>{`v${APP_VERSION}`}</strong>
        {metaDate ? (
          <>
            {" · meta for "}
            <strong>{metaDate}</strong>
          </>
        ) : null}
        {". "}
        {view.road === "package" ? (
          "MLG is installed as a system package, so updates come from outside the app — there is nothing here to click."
        ) : view.road === "replace" ? (
          "This copy of MLG cannot replace its own program file, so updates come from outside the app — there is nothing here to click."
        ) : (
          <>
            Prefer <strong>Update &amp; restart</strong> (signed, in-app). Opening a browser download is only the fallback when
            auto-install isn’t available.
          </>
        )}
      </p>
      <div className="settings-actions">
        <button type="button" className="btn" disabled={updating || checking} onClick={() => void check()}>
          Check for updates
        </button>
        {view.install ? (
          <button type="button" className="btn btn--primary" disabled={view.install.disabled} onClick={() => void installUpdate()}>
            {view.install.label}
          </button>
        ) : null}
        {view.fallback ? (
          <button type="button" className="btn" onClick={() => void openExternal(view.fallback!.url)}>
            {view.fallback.label}
          </button>
        ) : null}
      </div>
      {view.install?.note ? <p className="settings-foot">{view.install.note}</p> : null}
      {view.fallback?.dmg ? (
        <p className="settings-foot">
          macOS soft path: download the dmg from our site, open it, and replace the app in Applications. Full signed auto-update for
          Apple is a later infra step.
        </p>
      ) : null}
      {view.fallback && update ? (
        <p className="settings-foot">{`v${update.version} is ready via the fallback download above (not the primary path on Windows when signing is available).`}</p>
      ) : null}
      {view.road === "replace" && install?.reason ? <p className="settings-foot selectable">{`The updater says: ${install.reason}.`}</p> : null}
      {view.outsideNotice ? (
        <div className="settings-foot">
          <p>{`v${view.outsideNotice.version} is out.`}</p>
          {view.outsideNotice.notes ? <p className="selectable">{view.outsideNotice.notes}</p> : null}
          <p>
            {view.road === "package"
              ? "MLG is installed as a system package here: rebuild it from the current release to update. The commands are in the "
              : "Replace this copy with the current release to update. The release is in the "}
            <a href={`${SITE_PRIMARY}/#download`}>download section</a> of the web site.
          </p>
        </div>
      ) : null}
      {view.signedMissing ? (
        <p className="settings-foot">{`v${view.signedMissing.version} is out, but its signed update could not be read just now. Check again to install it here.`}</p>
      ) : null}
      {view.showStatus && status ? (
        <p className="settings-status selectable" role="status">
          {status}
        </p>
      ) : null}
    </>
  );
}
