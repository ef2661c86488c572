// The share button: a menu of delivery options (or a single action), the "Rendering…" state while
// the card is drawn and delivered, and the outcome beside it for a few seconds.
import { useEffect, useRef, useState } from "react";
import type { ShareOption } from "./delivery";
import "./share.css";

export const STATUS_LINGER_MS = 4200;

export type ShareAnswer = string | { message?: string } | void | undefined;

// The status a handler's answer leaves: a text, an object's message, else "Saved PNG".
export function answerText(answer: ShareAnswer): string {
  if (typeof answer === "string" && answer !== "") return answer;
  if (answer && typeof answer === "object" && typeof answer.message === "string" && answer.message !== "") return answer.message;
  return "Saved PNG";
}

export function failureText(error: unknown): string {
  if (error instanceof Error && error.message !== "") return error.message;
  if (typeof error === "string" && error !== "") return error;
  return "Could not render";
}

// Runs a share handler with the button's busy state and the status text that follows it.
function useShareRun() {
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      if (timer.current) clearTimeout(timer.current);
    };
  }, []);
  const run = (handler: () => Promise<ShareAnswer> | ShareAnswer) => {
    if (timer.current) clearTimeout(timer.current);
    setBusy(true);
    setStatus("Rendering…");
    let pending: Promise<ShareAnswer>;
    try {
      // Called inside the click: a clipboard write accepts the card only while the gesture lasts.
      pending = Promise.resolve(handler());
    } catch (error) {
      pending = Promise.reject(error);
    }
    pending
      .then(answerText, failureText)
      .then((text) => {
        if (!mounted.current) return;
        setBusy(false);
        setStatus(text);
        timer.current = setTimeout(() => setStatus(null), STATUS_LINGER_MS);
      });
  };
  return { busy, status, run };
}

function ShareStatus({ status }: { status: string | null }) {
  return status ? (
    <span className="share-menu__status" role="status">
      {status}
    </span>
  ) : null;
}

export interface ShareMenuProps {
  label: string;
  hint?: string;
  options: readonly ShareOption[];
  onPick(id: string): Promise<ShareAnswer> | ShareAnswer;
  look?: "primary" | "ghost";
  icon?: string;
  className?: string;
}

export function ShareMenu({ label, hint, options, onPick, look = "ghost", icon = "↗", className }: ShareMenuProps) {
  const [open, setOpen] = useState(false);
  const { busy, status, run } = useShareRun();
  const root = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (root.current && e.target instanceof Node && !root.current.contains(e.target)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(false);
    };
    document.addEventListener("mousedown", onDown);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onDown);
      document.removeEventListener("keydown", onKey);
    };
  }, [open]);
  const pick = (id: string) => {
    setOpen(false);
    run(() => onPick(id));
  };
  return (
    <div className={`share-menu${className ? ` ${className}` : ""}`} ref={root}>
      <button
        type="button"
        className={`btn btn--small ${look === "primary" ? "btn--primary" : "btn--ghost"} share-menu__button`}
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={busy || options.length === 0}
        onClick={() => setOpen((o) => !o)}
      >
        {busy ? "Rendering…" : `${label} ${icon}`}
      </button>
      {open ? (
        <div className="share-menu__panel" role="menu" aria-label={label}>
          {hint ? <p className="share-menu__hint">{hint}</p> : null}
          {options.map((o) => (
            <button key={o.id} type="button" role="menuitem" className="share-menu__option" data-option={o.id} disabled={o.disabled} onClick={() => pick(o.id)}>
              <span className="share-menu__label">{o.label}</span>
              <span className="share-menu__detail">{o.detail}</span>
            </button>
          ))}
        </div>
      ) : null}
      <ShareStatus status={status} />
    </div>
  );
}

export interface ShareButtonProps {
  label: string;
  detail?: string;
  onShare(): Promise<ShareAnswer> | ShareAnswer;
  look?: "primary" | "ghost";
  icon?: string;
  className?: string;
  disabled?: boolean;
}

// The single-action variant: one button that shares at once.
export function ShareButton({ label, detail, onShare, look = "ghost", icon = "↗", className, disabled = false }: ShareButtonProps) {
  const { busy, status, run } = useShareRun();
  return (
    <div className={`share-menu${className ? ` ${className}` : ""}`}>
      <button
        type="button"
        className={`btn btn--small ${look === "primary" ? "btn--primary" : "btn--ghost"} share-menu__button`}
        title={detail}
        disabled={busy || disabled}
        onClick={() => run(onShare)}
      >
        {busy ? "Rendering…" : `${label} ${icon}`}
      </button>
      <ShareStatus status={status} />
    </div>
  );
}
