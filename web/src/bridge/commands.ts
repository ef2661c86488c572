import { native } from "./native";

// Every program command the pages send. A name outside this list is a type error, and the import check
// keeps the names themselves inside bridge/.
export type CommandName =
  | "main_window_set_fullscreen"
  | "main_window_hide_to_tray"
  | "tray_set_texts"
  | "notify_set_match_end"
  | "overlay_set_enabled"
  | "overlay_is_enabled"
  | "overlay_set_post_match"
  | "overlay_set_window_mode"
  | "overlay_set_click_through"
  | "overlay_user_close"
  | "overlay_set_extent"
  | "overlay_get_geometry"
  | "overlay_save_geometry"
  | "overlay_layer_geometry"
  | "overlay_set_margins"
  | "presence_set_enabled"
  | "presence_open_main"
  | "presence_close_menu"
  | "presence_close_menu_if_unfocused"
  | "presence_set_size"
  | "presence_save_geometry"
  | "presence_layer_geometry"
  | "presence_set_margins"
  | "toast_set_enabled"
  | "toast_show"
  | "toast_move_mode"
  | "toast_pending"
  | "toast_drawn"
  | "toast_fit"
  | "toast_reset_position"
  | "toast_save_geometry"
  | "toast_layer_geometry"
  | "toast_set_margins"
  | "tracker_status"
  | "tracker_live"
  | "tracker_matches"
  | "tracker_history_revision"
  | "tracker_history_changes"
  | "tracker_deleted_ids"
  | "tracker_clear"
  | "tracker_delete_matches"
  | "tracker_export_csv"
  | "tracker_export_diagnostic"
  | "tracker_export_decklists"
  | "install_id_ensure"
  | "install_id_clear";

export type CommandArgs = Record<string, unknown>;

// Sends a program command inside the desktop shell and swallows every failure; outside it does nothing.
// Resolves once the command answered or failed, never with its value.
export async function callCommand(cmd: CommandName, args?: CommandArgs): Promise<void> {
  const bridge = native();
  if (!bridge) return;
  try {
    await bridge.invoke(cmd, args);
  } catch {
    // Native failures never reach the user.
  }
}

// Asks a program command for its answer inside the desktop shell; undefined outside it or on failure.
export async function askCommand<T = unknown>(cmd: CommandName, args?: CommandArgs): Promise<T | undefined> {
  const bridge = native();
  if (!bridge) return undefined;
  try {
    return await bridge.invoke<T>(cmd, args);
  } catch {
    return undefined;
  }
}

// Sends a program command whose failure the caller handles: undefined outside the desktop shell,
// else the answer, or a rejection with the shell's error.
export async function invokeCommand<T = unknown>(cmd: CommandName, args?: CommandArgs): Promise<T | undefined> {
  const bridge = native();
  if (!bridge) return undefined;
  return bridge.invoke<T>(cmd, args);
}

// Switches the in-match overlay on or off.
export const overlaySetEnabled = (enabled: boolean) => callCommand("overlay_set_enabled", { enabled });
// Switches the post-match summary of the overlay.
export const overlaySetPostMatch = (enabled: boolean) => callCommand("overlay_set_post_match", { enabled });
// Puts the overlay window into companion (true) or heads-up (false) mode.
export const overlaySetWindowMode = (companion: boolean) =>
  callCommand("overlay_set_window_mode", { companion });
// Closes the companion-mode overlay window at the user's request.
export const overlayUserClose = () => callCommand("overlay_user_close");
// Switches the match-end alert.
export const notifySetMatchEnd = (enabled: boolean) => callCommand("notify_set_match_end", { enabled });
// Switches the presence badge.
export const presenceSetEnabled = (enabled: boolean) => callCommand("presence_set_enabled", { enabled });
// Switches the alert window (shown over fullscreen Arena).
export const toastSetEnabled = (enabled: boolean) => callCommand("toast_set_enabled", { enabled });
// Shows one alert in the alert window.
export const toastShow = (title: string, body: string) => callCommand("toast_show", { title, body });
// Starts or ends the alert placement preview.
export const toastMoveMode = (on: boolean) => callCommand("toast_move_mode", { on });

export const TEST_ALERT_TITLE = "Marrowlight";
export const TEST_ALERT_BODY = "Test alert — this is how alerts look over Arena.";

// Shows the test alert; answers whether an alert can appear at all (only inside the desktop shell).
export function showTestAlert(): boolean {
  void toastShow(TEST_ALERT_TITLE, TEST_ALERT_BODY);
  return native() !== undefined;
}

// Tells every window that a shared preference changed ("prefs:overlay", no payload); failures are swallowed.
export async function emitPrefsOverlay(): Promise<void> {
  const bridge = native();
  if (!bridge) return;
  try {
    await bridge.emit("prefs:overlay");
  } catch {
    // The other windows re-read the preferences on their next "storage" event.
  }
}

// Whether the native overlay switch is on; undefined outside the shell or when the answer is not a
// boolean (the tray can flip the switch while a page shows the stored preference).
export async function overlayIsEnabled(): Promise<boolean | undefined> {
  const answer = await askCommand<unknown>("overlay_is_enabled");
  return typeof answer === "boolean" ? answer : undefined;
}
