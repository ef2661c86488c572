// Launch at login as the pages see it: answers are booleans (anything else reads as off), and no
// failure reaches the caller. Outside the desktop shell it is always off.
import { inDesktopShell } from "./native";
import { autostartDisable, autostartEnable, autostartIsEnabled as askIsEnabled } from "./plugins";

// Whether the program starts at login; false outside the shell or when the shell cannot tell.
export async function autostartIsEnabled(): Promise<boolean> {
  if (!inDesktopShell()) return false;
  try {
    return (await askIsEnabled()) === true;
  } catch {
    return false;
  }
}

// Switches launch at login and answers the state the shell reports afterwards (the state as it stands
// when switching failed).
export async function autostartSet(on: boolean): Promise<boolean> {
  if (!inDesktopShell()) return false;
  try {
    await (on ? autostartEnable() : autostartDisable());
    return (await askIsEnabled()) === true;
  } catch {
    return autostartIsEnabled();
  }
}

// How long a page waits for the first answer before it shows launch at login as off.
export const AUTOSTART_ANSWER_MS = 2000;

// `autostartIsEnabled`, or false when no answer came within `AUTOSTART_ANSWER_MS`.
export function autostartIsEnabledWithin(ms: number = AUTOSTART_ANSWER_MS): Promise<boolean> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), ms);
    void autostartIsEnabled().then((on) => {
      clearTimeout(timer);
      resolve(on);
    });
  });
}
