export type Route = "overlay" | "toast" | "presence-menu" | "presence" | "main";

// Companion routes in the order they are tested; "presence-menu" before "presence".
const COMPANION_ROUTES = ["overlay", "toast", "presence-menu", "presence"] as const;

// The page a window shows for its URL hash: a companion page when the hash is "#/" and its name, alone
// or followed by "?" and a query; the main application for anything else.
export function routeOf(hash: string): Route {
  const text = typeof hash === "string" ? hash : "";
  for (const name of COMPANION_ROUTES) {
    const prefix = `#/${name}`;
    if (text === prefix || text.startsWith(`${prefix}?`)) return name;
  }
  return "main";
}
