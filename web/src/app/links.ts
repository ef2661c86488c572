import { useEffect } from "react";
import { externalAddress, openExternal } from "../bridge/openExternal";

// The outside address a click on `target` would navigate to, or undefined for links that stay in the
// program (same origin, hash links) or that are not links at all.
export function outsideLinkOf(target: EventTarget | null, origin: string): string | undefined {
  const el = target as Element | null;
  if (!el || typeof el.closest !== "function") return undefined;
  const anchor = el.closest("a[href]") as HTMLAnchorElement | null;
  if (!anchor) return undefined;
  const href = anchor.href;
  try {
    if (new URL(href).origin === origin) return undefined;
  } catch {
    return undefined;
  }
  return externalAddress(href) ?? "";
}

// A link to anywhere outside the program opens in the user's browser; a click never navigates the
// window away (links of other schemes open nothing).
export function useOutsideLinks(): void {
  useEffect(() => {
    const onClick = (event: MouseEvent) => {
      if (event.defaultPrevented || event.button > 1) return;
      const address = outsideLinkOf(event.target, window.location.origin);
      if (address === undefined) return;
      event.preventDefault();
      if (address !== "") void openExternal(address);
    };
    document.addEventListener("click", onClick);
    document.addEventListener("auxclick", onClick);
    return () => {
      document.removeEventListener("click", onClick);
      document.removeEventListener("auxclick", onClick);
    };
  }, []);
}
