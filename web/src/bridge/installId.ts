// The anonymous installation id that keys the opt-in health report (the program's `install_id_*`
// commands). Outside the desktop shell, or when the command fails, there is no id.
import { askCommand, callCommand } from "./commands";

const ID_TEXT = /^[0-9a-fA-F-]{36}$/;

// The stored id, or a new one; null when none can be had.
export async function installIdEnsure(): Promise<string | null> {
  const id = await askCommand<unknown>("install_id_ensure");
  return typeof id === "string" && ID_TEXT.test(id) ? id : null;
}

// Deletes the id, so a later opt-in starts with a new one.
export const installIdClear = (): Promise<void> => callCommand("install_id_clear");
