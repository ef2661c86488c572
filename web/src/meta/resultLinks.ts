// Which outside links the decks and events pages may open, and the home pages of the feed's source
// tags. One place for the sites the feed links to.
import { SITE_HOST, SITE_MIRROR_HOST } from "../generated/buildSettings";

// Result pages are opened only on these hosts or their subdomains.
export const ALLOWED_RESULT_HOSTS: readonly string[] = [
  // metagame site
  "mtggoldfish.com",
  "www.mtggoldfish.com",
  // tournament site
  "melee.gg",
  "www.melee.gg",
  // decklist sites
  "magic.gg",
  "www.magic.gg",
  "mtgtop8.com",
  "www.mtgtop8.com",
  "mtgdecks.net",
  "www.mtgdecks.net",
  // ladder statistics
  "untapped.gg",
  "mtga.untapped.gg",
  // card data
  "scryfall.com",
  "www.scryfall.com",
  // the game's publisher and its clients
  "wizards.com",
  "magic.wizards.com",
  "mtgo.com",
  "www.mtgo.com",
  "mtgarena.com",
  // the product web site, its www host and its mirror
  SITE_HOST,
  `www.${SITE_HOST}`,
  SITE_MIRROR_HOST,
  // code hosting
  "github.com",
];

const METAGAME_HOSTS = new Set(["mtggoldfish.com", "www.mtggoldfish.com"]);
const EXAMPLE_DOMAINS = ["example.com", "example.net", "example.org"];

const ALLOWED = new Set(ALLOWED_RESULT_HOSTS.map((h) => h.toLowerCase()));

// Whether the host or one of its parent domains is allowed.
function onAllowedHost(host: string): boolean {
  for (let at = 0; at >= 0 && at < host.length; ) {
    if (ALLOWED.has(at === 0 ? host : host.slice(at))) return true;
    const dot = host.indexOf(".", at);
    at = dot < 0 ? -1 : dot + 1;
  }
  return false;
}

// Whether a feed link may be opened: an http or https URL without user name or port, on an allowed
// host (or a subdomain of one), that is not a bare tournament index and names no example or local host.
export function isAllowedResultLink(url: unknown): boolean {
  if (typeof url !== "string" || url.trim() === "") return false;
  let parsed: URL;
  try {
    parsed = new URL(url.trim());
  } catch {
    return false;
  }
  if (parsed.protocol !== "https:" && parsed.protocol !== "http:") return false;
  if (parsed.username !== "" || parsed.password !== "" || parsed.port !== "") return false;
  const host = parsed.hostname.toLowerCase().replace(/\.$/, "");
  if (!onAllowedHost(host)) return false;
  const lower = url.toLowerCase();
  if (lower.includes("localhost") || host.endsWith(".example") || EXAMPLE_DOMAINS.some((d) => lower.includes(d))) return false;
  const path = parsed.pathname.toLowerCase();
  if (METAGAME_HOSTS.has(host) && parsed.search === "" && (path === "/tournament" || path === "/tournament/")) return false;
  if (lower.endsWith("tournament/")) return false;
  return true;
}

export interface SourceHome {
  label: string;
  url?: string;
}

const SOURCE_HOMES: Record<string, string> = {
  mtggoldfish: "https://www.mtggoldfish.com/",
  melee: "https://melee.gg/",
  "magic.gg": "https://magic.gg/",
  mtgo: "https://www.mtgo.com/",
  scryfall: "https://scryfall.com/",
  wizards: "https://magic.wizards.com/",
};

const HIDDEN_SOURCES = new Set(["seed", "spicerack", "placeholder", "untapped"]);

// The chip of a source tag of the bundle: its label and, for sites with a known home page, the page
// it opens; undefined for tags that get no chip.
export function sourceChip(tag: string): SourceHome | undefined {
  const key = tag.trim().toLowerCase();
  if (key === "" || HIDDEN_SOURCES.has(key)) return undefined;
  const label = key === "mtggoldfish" ? "MTGGoldfish" : key === "mtgo" ? "MTGO" : tag.trim();
  const url = Object.prototype.hasOwnProperty.call(SOURCE_HOMES, key) ? SOURCE_HOMES[key] : undefined;
  return url ? { label, url } : { label };
}
