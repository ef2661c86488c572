import { formatLabel } from "../../meta/eventFormat";

const COVERED = new Set(["standard", "pioneer"]);

// Whether the daily meta covers a deck's format.
export const isCoveredFormat = (format: string) => COVERED.has(format);

// The chip of a deck's last known format, marked when the daily meta covers it; nothing for "unknown".
export function FormatChip({ format }: { format: string }) {
  if (format === "unknown") return null;
  const label = formatLabel(format);
  const covered = isCoveredFormat(format);
  return (
    <span
      className={`chip chip--format${covered ? " chip--covered" : ""}`}
      title={covered ? `Last played in ${label} — the daily meta covers this format` : `Last played in ${label} — tracked and archived, but MLG ships no ${label} metagame`}
    >
      {label}
    </span>
  );
}
