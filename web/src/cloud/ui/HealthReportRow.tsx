// The health report's switch for the Data & privacy card of Settings, with exactly what it sends.
import { useAppStore } from "../../store";

export const HEALTH_SENDS: readonly string[] = [
  "a random ID for this install (not your name or account)",
  "app version, and which log-parser version it uses",
  "Windows, macOS or Linux",
  "whether the Arena log was found, whether Detailed Logs are on, and how many lines failed to parse",
  "how many matches were recorded in the last 24 hours",
];

export function HealthReportRow() {
  const on = useAppStore((s) => s.prefs.healthPing);
  const setHealthPing = useAppStore((s) => s.setHealthPing);
  const report = useAppStore((s) => s.healthReport);
  return (
    <div className="cloud-health" data-report={report ?? undefined}>
      <label className="cloud-switch">
        <input type="checkbox" checked={on} onChange={(e) => setHealthPing(e.currentTarget.checked)} />
        <span>
          <strong>Help spot broken tracking</strong>
          <em>Sends a once-a-day status check so an Arena update that breaks match tracking gets noticed and fixed fast</em>
        </span>
      </label>
      <p className="small">
        <strong>Exactly what it sends</strong>, once a day — nothing else, ever:
      </p>
      <ul className="small">
        {HEALTH_SENDS.map((line) => (
          <li key={line}>{line}</li>
        ))}
      </ul>
      <p className="muted small">
        It never sends your decks, your match results, your rank, your opponents, your Arena name, or any file paths. Turning this off deletes the random ID,
        so switching it back on starts fresh.
      </p>
    </div>
  );
}
