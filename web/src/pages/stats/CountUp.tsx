import { useEffect, useRef, useState } from "react";
import { useAppStore } from "../../store";
import { countText, countUpValue, COUNT_UP_MS, motionReduced } from "./countUp";

export interface CountUpProps {
  value: number;
  decimals?: number;
  prefix?: string;
  suffix?: string;
  duration?: number;
}

// A number that eases to each new value on animation frames, or jumps there under reduced motion.
export function CountUp({ value, decimals = 0, prefix = "", suffix = "", duration = COUNT_UP_MS }: CountUpProps) {
  const reduce = useAppStore((s) => s.prefs.reduceMotion);
  const [shown, setShown] = useState(value);
  const from = useRef(value);
  const current = useRef(value);
  useEffect(() => {
    if (motionReduced(reduce) || typeof requestAnimationFrame !== "function") {
      current.current = value;
      setShown(value);
      return;
    }
    from.current = current.current;
    let start: number | null = null;
    let frame = 0;
    const step = (t: number) => {
      if (start === null) start = t;
      const next = countUpValue(from.current, value, t - start, duration);
      current.current = next;
      setShown(next);
      if (t - start < duration) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [value, reduce, duration]);
  return <span className="count-up">{countText(shown, decimals, prefix, suffix)}</span>;
}
