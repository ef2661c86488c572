// A native `<dialog>` shown as a modal for as long as its component is mounted: opened on mount with
// the focus on the element `focus` selects inside it, closed on unmount with the focus given back to
// where it was.
import { useEffect, type RefObject } from "react";

export function useModalDialog(dialog: RefObject<HTMLDialogElement | null>, focus: string): void {
  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const el = dialog.current;
    if (el && !el.open) {
      try {
        el.showModal();
      } catch {
        el.setAttribute("open", "");
      }
    }
    el?.querySelector<HTMLElement>(focus)?.focus();
    return () => {
      if (el?.open) el.close();
      before?.focus();
    };
  }, [dialog, focus]);
}
