import { native } from "./bridge/native";

// What the entry page shows until the full interface arrives: whether the game runs and what the tracker
// follows. Every value is written as text, never as markup.
interface TrackerStatus {
  logPath: string;
  logFound: boolean;
  matchesRecorded: number;
  detailedLogs: boolean | null;
}

function setText(id: string, text: string): void {
  const target = document.getElementById(id);
  if (target) target.textContent = text;
}

function showStatus(status: TrackerStatus): void {
  setText("log-path", status.logPath);
  setText("log-found", status.logFound ? "found" : "not found");
  setText("detailed-logs", status.detailedLogs === null ? "not reported yet" : status.detailedLogs ? "on" : "off");
  setText("matches-recorded", String(status.matchesRecorded));
}

async function start(): Promise<void> {
  const bridge = native();
  if (!bridge) {
    setText("arena-state", "unknown (not in the desktop shell)");
    return;
  }
  bridge.listen("arena:running", (running) => setText("arena-state", running ? "yes" : "no"));
  bridge.listen("tracker:status", (status) => showStatus(status as TrackerStatus));
  try {
    const running = await bridge.invoke<boolean>("arena_is_running");
    setText("arena-state", running ? "yes" : "no");
  } catch (err) {
    setText("arena-state", `unknown (${String(err)})`);
  }
  try {
    showStatus(await bridge.invoke<TrackerStatus>("tracker_status"));
  } catch {
    // The tracker's status arrives with its next event.
  }
}

void start();
