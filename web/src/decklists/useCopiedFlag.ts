// The "copied" note of a copy button: on once a copy worked, off again after `ms`.
import { useCallback, useEffect, useState } from "react";

// Whether the note shows, and the call that shows it (again, restarting its time).
export function useCopiedFlag(ms: number): [boolean, () => void] {
  const [copied, setCopied] = useState(0);
  useEffect(() => {
    if (copied === 0) return;
    const timer = setTimeout(() => setCopied(0), ms);
    return () => clearTimeout(timer);
  }, [copied, ms]);
  const mark = useCallback(() => setCopied((n) => n + 1), []);
  return [copied !== 0, mark];
}
