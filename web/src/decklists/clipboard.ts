// Copying text to the clipboard from a page: the clipboard interface first, and when that is missing
// or refused, an off-screen text area copied with the document's copy command.

export interface ClipboardEnv {
  clipboard?: { writeText(text: string): Promise<void> } | undefined;
  document?: Document | undefined;
}

function defaultEnv(): ClipboardEnv {
  return {
    clipboard: typeof navigator !== "undefined" ? navigator.clipboard : undefined,
    document: typeof document !== "undefined" ? document : undefined,
  };
}

function copyWithTextArea(text: string, doc: Document | undefined): boolean {
  if (!doc?.body || typeof doc.execCommand !== "function") return false;
  const area = doc.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.left = "-9999px";
  area.style.top = "0";
  area.style.opacity = "0";
  doc.body.appendChild(area);
  try {
    area.focus();
    area.select();
    return doc.execCommand("copy") === true;
  } catch {
    return false;
  } finally {
    area.remove();
  }
}

// Copies the text; answers whether one of the two ways worked. Never throws.
export async function copyText(text: string, env: ClipboardEnv = defaultEnv()): Promise<boolean> {
  try {
    if (env.clipboard && typeof env.clipboard.writeText === "function") {
      await env.clipboard.writeText(text);
      return true;
    }
  } catch {
    // Refused (no permission, no focus): the text area way may still work.
  }
  return copyWithTextArea(text, env.document);
}
