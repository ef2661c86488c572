// The frame both pulses share: a badge, the news, a call to action and a "✕" that only dismisses.
import type { ReactNode } from "react";
import "./pulses.css";

export interface PulseStripProps {
  kind: "sets" | "bans";
  badge: string;
  action: string;
  onAction(): void;
  dismissLabel: string;
  onDismiss(): void;
  pulseKey?: string;
  children: ReactNode;
}

export function PulseStrip({ kind, badge, action, onAction, dismissLabel, onDismiss, pulseKey, children }: PulseStripProps) {
  return (
    <div className={`pulse pulse--${kind}`} role="status" data-pulse-key={pulseKey}>
      <span className="pulse__badge">{badge}</span>
      <span className="pulse__text">{children}</span>
      <button type="button" className="pulse__cta" onClick={onAction}>
        {action}
      </button>
      <button type="button" className="pulse__close" aria-label={dismissLabel} title="Dismiss" onClick={onDismiss}>
        ✕
      </button>
    </div>
  );
}
