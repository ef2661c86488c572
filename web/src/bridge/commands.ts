import { native } from "./native";

// Sends a program command inside the desktop shell and swallows every failure; outside it does nothing.
// Resolves once the command answered or failed, never with its value.
export async function callCommand(cmd: string, args?: Record<string, unknown>): Promise<void> {
  const bridge = native();
  if (!bridge) return;
  try {
    await bridge.invoke(cmd, args);
  } catch {
    // Native failures never reach the user.
  }
}

// Asks a program command for its answer inside the desktop shell; undefined outside it or on failure.
export async function askCommand<T>(cmd: string, args?: Record<string, unknown>): Promise<T | undefined> {
  const bridge = native();
  if (!bridge) return undefined;
  try {
    return await bridge.invoke<T>(cmd, args);
  } catch {
    return undefined;
  }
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
