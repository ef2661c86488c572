import type { OsName } from "../shared/os";

// Only an https address counts: the version file that names it is not signed, and the address is
// handed to the browser.
function httpsAddress(value: unknown): string | undefined {
  if (typeof value !== "string" || value.trim() === "") return undefined;
  try {
    const url = new URL(value.trim());
    return url.protocol === "https:" && url.hostname !== "" ? url.href : undefined;
  } catch {
    return undefined;
  }
}

// The installer address for `os` from a version record: its `downloads` entry for the system, then for
// Windows only its `downloadUrl`; undefined when neither is an https address.
export function downloadUrlFor(record: unknown, os: OsName): string | undefined {
  if (!record || typeof record !== "object") return undefined;
  const r = record as Record<string, unknown>;
  const downloads = r.downloads;
  if (downloads && typeof downloads === "object" && !Array.isArray(downloads) && Object.hasOwn(downloads, os)) {
    const entry = httpsAddress((downloads as Record<string, unknown>)[os]);
    if (entry) return entry;
  }
  if (os === "windows") return httpsAddress(r.downloadUrl);
  return undefined;
}
