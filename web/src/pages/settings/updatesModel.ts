// What the Updates card says, as plain data: the description, the check's status text and which of the
// install, fallback and rebuild blocks show. The rebuild words are for an update that this program
// cannot install by itself; an update it can install is offered the same way on every system.
import type { OsName } from "../../shared/os";
import type { UpdateCheckResult, UpdateInfo } from "../../update/updateCheck";

export interface UpdatesView {
  // Linux and an update that cannot install in the program: the package is rebuilt instead.
  rebuild: boolean;
  description: "rebuild" | "in-app";
  install: { label: string; disabled: boolean; note: string | null } | null;
  fallback: { label: string; url: string; dmg: boolean } | null;
  rebuildNotice: { version: string; notes: string | null } | null;
  // The check's status text shows only while no update is on offer.
  showStatus: boolean;
}

const DMG = /\.dmg(\?.*)?$/i;

export function updatesView(os: OsName, update: UpdateInfo | null, updating: boolean, progress: number | null): UpdatesView {
  const rebuild = os === "linux" && update !== null && !update.canAutoInstall;
  const view: UpdatesView = {
    rebuild,
    description: rebuild ? "rebuild" : "in-app",
    install: null,
    fallback: null,
    rebuildNotice: null,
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
  } else if (update.downloadUrl && os !== "linux") {
    const dmg = DMG.test(update.downloadUrl);
    view.fallback = {
      label: dmg ? `Fallback: download macOS v${update.version}` : `Fallback: download v${update.version}`,
      url: update.downloadUrl,
      dmg,
    };
  }
  if (rebuild) view.rebuildNotice = { version: update.version, notes: update.notes ?? null };
  return view;
}

// The status line after "Check for updates", given the check's result and the offer it left behind.
export function checkStatusText(os: OsName, result: UpdateCheckResult, update: UpdateInfo | null): string {
  if (result.status === "error") return result.message;
  if (result.status === "latest") return "You’re up to date.";
  const how = update?.canAutoInstall ? "Update & restart ready" : os === "linux" ? "rebuild the package to install it" : "download fallback only";
  return `v${result.remote.version} is ready (${how}).`;
}
