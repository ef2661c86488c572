import { callCommand } from "./commands";
import { native } from "./native";

// Puts the main window into fullscreen or takes it out, inside the desktop shell only. The program's
// command is tried first; when it fails the window's own fullscreen switch is used. Never throws.
export async function mainWindowSetFullscreen(on: boolean): Promise<void> {
  const bridge = native();
  if (!bridge) return;
  try {
    await bridge.invoke("main_window_set_fullscreen", { on });
    return;
  } catch (err) {
    console.error("[windowMode] main_window_set_fullscreen failed", err);
  }
  try {
    await bridge.window.setFullscreen(on);
  } catch (err) {
    console.error("[windowMode] setFullscreen fallback failed", err);
  }
}

// Hides the main window to the tray, inside the desktop shell only. Falls back to leaving fullscreen and
// hiding the window, and to closing it when hiding fails. Never throws.
export async function mainWindowHideToTray(): Promise<void> {
  const bridge = native();
  if (!bridge) return;
  try {
    await bridge.invoke("main_window_hide_to_tray");
    return;
  } catch (err) {
    console.error("[windowMode] main_window_hide_to_tray failed", err);
  }
  const win = bridge.window;
  try {
    if (await win.isFullscreen()) await win.setFullscreen(false);
  } catch {
    // Hiding works from fullscreen too.
  }
  try {
    await win.hide();
    return;
  } catch (err) {
    console.error("[windowMode] hide fallback failed", err);
  }
  try {
    await win.close();
  } catch (err) {
    console.error("[windowMode] close fallback failed", err);
  }
}

// The words of the tray's menu and tooltip and of its one-time hint, which the native side draws itself.
export interface TrayTexts {
  open: string;
  overlay: string;
  quit: string;
  tooltip: string;
  hintTitle: string;
  hintBody: string;
}

// Gives the tray its words, inside the desktop shell only; a refusal is swallowed (the tray keeps the
// words it had).
export const traySetTexts = (texts: TrayTexts) => callCommand("tray_set_texts", { ...texts });

// The label of this page's window ("main", "overlay", ...), or undefined outside the desktop shell.
export function currentWindowLabel(): string | undefined {
  return native()?.window.label;
}
