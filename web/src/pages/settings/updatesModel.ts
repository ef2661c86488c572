// What the Updates card says, as plain data: the description, the check's status text and which of the
// install, fallback and outside-the-app blocks show. The card speaks of what this copy can do, as the
// shell's updater tells it before any update is out: install a signed update itself, leave updates to
// the system's package manager, or leave them to the user when it may not replace its own file.
import type { OsName } from "../../shared/os";
import type { InstallState, UpdateCheckResult, UpdateInfo } from "../../update/updateCheck";

// How this copy gets its updates.
export type UpdateRoad = "in-app" | "package" | "replace";

export interface UpdatesView {
  road: UpdateRoad;
  install: { label: string; disabled: boolean; note: string | null } | null;
  fallback: { label: string; url: string; dmg: boolean } | null;
  // An update out that this copy leaves to its package manager or to the user (`road` says which).
  outsideNotice: { version: string; notes: string | null } | null;
  // Linux, a copy that installs its own updates, and an update whose signed feed could not be read.
  signedMissing: { version: string } | null;
  // The check's status text shows only while no update is on offer.
  showStatus: boolean;
}

const DMG = /\.dmg(\?.*)?$/i;

// The road of this copy: the updater's word when it gave one; without it (outside the desktop shell, or
// before it answered) an update on Linux that cannot install in the program counts as a package's.
export function updateRoad(os: OsName, update: UpdateInfo | null, install: InstallState | null): UpdateRoad {
  if (install) return install.canInstall ? "in-app" : install.package ? "package" : "replace";
  return os === "linux" && update !== null && !update.canAutoInstall ? "package" : "in-app";
}

export function updatesView(
  os: OsName,
  update: UpdateInfo | null,
  updating: boolean,
  progress: number | null,
  install: InstallState | null,
): UpdatesView {
  const road = updateRoad(os, update, install);
  const view: UpdatesView = {
    road,
    install: null,
    fallback: null,
    outsideNotice: null,
    signedMissing: null,
    showStatus: update === null,
  };
  if (!update) return view;
  if (update.canAutoInstall) {
    const label = updating ? (progress !== null && progress >= 0 ? `Updating… ${progress}%` : "Updating…") : `Update to v${update.version} & restart`;
    view.install = {
      label,
      disabled: updating,
      note: updating ? null : `Signed update · v${update.version} — one click installs and restarts. No browser required.`,
    };
    return view;
  }
  if (road !== "in-app") {
    view.outsideNotice = { version: update.version, notes: update.notes ?? null };
  } else if (os === "linux") {
    view.signedMissing = { version: update.version };
  } else if (update.downloadUrl) {
    const dmg = DMG.test(update.downloadUrl);
    view.fallback = {
      label: dmg ? `Fallback: download macOS v${update.version}` : `Fallback: download v${update.version}`,
      url: update.downloadUrl,
      dmg,
    };
  }
  return view;
}

// The status line after "Check for updates", given the check's result and the offer it left behind.
export function checkStatusText(os: OsName, result: UpdateCheckResult, update: UpdateInfo | null, install: InstallState | null): string {
  if (result.status === "error") return result.message;
  if (result.status === "latest") return "You’re up to date.";
  const road = updateRoad(os, update, install);
  const how = update?.canAutoInstall
    ? "Update & restart ready"
    : road === "package"
      ? "rebuild the package to install it"
      : road === "replace"
        ? "replace this copy to install it"
        : os === "linux"
          ? "check again for its signed update"
          : "download fallback only";
  return `v${result.remote.version} is ready (${how}).`;
}
