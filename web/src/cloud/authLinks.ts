// The sign-in links of the program's own scheme, "mlg://auth?…", as the product site's callback page
// hands them back. Pure and light: the store tests links before loading the account module.

// Links longer than this are not sign-in links: the real ones are a few hundred characters.
const MAX_LINK = 4096;

export function isAuthDeepLink(url: string): boolean {
  return typeof url === "string" && url.length <= MAX_LINK && /^mlg:\/\/auth\b/i.test(url.trim());
}

// The parameters of the query and of the fragment, decoded, the fragment's winning. A name given twice
// with different values in one part is dropped: such a link is not one the site's page makes.
export function parseAuthDeepLink(url: string): Map<string, string> {
  const out = new Map<string, string>();
  const text = String(url ?? "").trim();
  const hash = text.indexOf("#");
  const beforeHash = hash === -1 ? text : text.slice(0, hash);
  const question = beforeHash.indexOf("?");
  const parts = [question === -1 ? "" : beforeHash.slice(question + 1), hash === -1 ? "" : text.slice(hash + 1)];
  for (const part of parts) {
    const seen = new Map<string, string | null>();
    for (const [k, v] of new URLSearchParams(part)) {
      const before = seen.get(k);
      seen.set(k, before === undefined || before === v ? v : null);
    }
    for (const [k, v] of seen) {
      if (v === null) out.delete(k);
      else out.set(k, v);
    }
  }
  return out;
}
