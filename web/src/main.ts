import { native } from "./bridge/native";

async function showArenaState(): Promise<void> {
  const target = document.getElementById("arena-state");
  if (!target) return;
  const bridge = native();
  if (!bridge) {
    target.textContent = "unknown (not in the desktop shell)";
    return;
  }
  try {
    const running = await bridge.invoke<boolean>("arena_is_running");
    target.textContent = running ? "yes" : "no";
  } catch (err) {
    target.textContent = `unknown (${String(err)})`;
  }
}

void showArenaState();
