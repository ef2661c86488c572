export type OsName = "windows" | "macos" | "linux" | "unknown";

// The operating system named by a user-agent text (the page's own when none is given).
export function detectOs(userAgent: string = typeof navigator === "undefined" ? "" : navigator.userAgent): OsName {
  const ua = String(userAgent ?? "");
  if (/windows/i.test(ua)) return "windows";
  if (/mac os x|macintosh/i.test(ua)) return "macos";
  if (/linux|x11/i.test(ua)) return "linux";
  return "unknown";
}

export const isLinux = (userAgent?: string): boolean => detectOs(userAgent) === "linux";

// Only Windows and macOS windows can let the mouse through while staying visible.
export function canClickThrough(userAgent?: string): boolean {
  const os = detectOs(userAgent);
  return os === "windows" || os === "macos";
}
