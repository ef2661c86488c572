// Saving a PNG is the page's own download of the image under its file name. Inside the desktop shell
// the desktop writes it into the exports' folder and says how that went, so "Saved" follows the write;
// in a plain browser the browser's download takes it from there.
import { inDesktopShell } from "../bridge/native";
import { downloadOutcome } from "../bridge/downloads";

export const SAVE_FAILED = "Could not save PNG";

export async function saveBlob(blob: Blob, fileName: string, doc: Document = document): Promise<void> {
  const url = URL.createObjectURL(blob);
  const outcome = inDesktopShell() ? downloadOutcome(fileName) : null;
  try {
    const a = doc.createElement("a");
    a.href = url;
    a.download = fileName;
    a.rel = "noopener";
    a.style.display = "none";
    doc.body.appendChild(a);
    a.click();
    a.remove();
    if (outcome) {
      const o = await outcome;
      if (!o.ok) throw new Error(o.error ?? SAVE_FAILED);
    }
  } finally {
    // The browser reads the address after the click returns; the desktop has read it once it answered.
    setTimeout(() => URL.revokeObjectURL(url), outcome ? 0 : 60_000);
  }
}
