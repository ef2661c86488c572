import { openUrl } from "./plugins";

// Schemes that may leave the program for the user's own applications.
const OUTSIDE_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);

// The absolute address to hand to the browser, or undefined for anything that must not be opened
// (empty, relative, or another scheme such as "file:" or "javascript:").
export function externalAddress(url: string): string | undefined {
  if (typeof url !== "string" || url.trim() === "") return undefined;
  let parsed: URL;
  try {
    parsed = new URL(url.trim());
  } catch {
    return undefined;
  }
  if (!OUTSIDE_SCHEMES.has(parsed.protocol)) return undefined;
  if ((parsed.protocol === "http:" || parsed.protocol === "https:") && parsed.hostname === "") return undefined;
  return parsed.href;
}

// Opens a link in the user's default browser through the shell's opener; when that fails (outside the
// desktop shell, or refused) a new browsing context without opener or referrer is asked for. Addresses
// that are not absolute http, https, mailto or tel links open nothing.
export async function openExternal(url: string): Promise<void> {
  const address = externalAddress(url);
  if (address === undefined) return;
  try {
    await openUrl(address);
    return;
  } catch {
    // Fall through to the page's own window call.
  }
  try {
    window.open(address, "_blank", "noopener,noreferrer");
  } catch {
    // Nothing more to try.
  }
}
