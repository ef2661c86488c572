// The sidebar's pages in order; the digit key that opens each is its position.
export const SIDEBAR_PAGES = [
  { id: "daily", labelKey: "nav.decks", titleKey: "page.decks" },
  { id: "stats", labelKey: "nav.stats", titleKey: "page.stats" },
  { id: "climb", labelKey: "nav.climb", titleKey: "page.climb" },
  { id: "matchups", labelKey: "nav.matchups", titleKey: "page.matchups" },
  { id: "sets", labelKey: "nav.sets", titleKey: "page.sets" },
  { id: "formats", labelKey: "nav.formats", titleKey: "page.formats" },
  { id: "meta", labelKey: "nav.events", titleKey: "page.events" },
  { id: "settings", labelKey: "nav.settings", titleKey: "page.settings" },
] as const;

const HIDDEN_PAGE_TITLES = {
  format: "page.format",
  deck: "page.deck",
  glimmerfen: "glimmerfen.title",
} as const;

export type PageTitleKey =
  | (typeof SIDEBAR_PAGES)[number]["titleKey"]
  | (typeof HIDDEN_PAGE_TITLES)[keyof typeof HIDDEN_PAGE_TITLES]
  | "brand.name";

// Pages that render without the meta feed.
export const PAGES_WITHOUT_META: readonly string[] = ["settings", "stats", "matchups", "climb", "sets", "formats", "glimmerfen"];

// The translation key of a page's title in the top bar; unknown pages show the product name.
export function pageTitleKey(page: string): PageTitleKey {
  const sidebar = SIDEBAR_PAGES.find((p) => p.id === page);
  if (sidebar) return sidebar.titleKey;
  return Object.hasOwn(HIDDEN_PAGE_TITLES, page) ? HIDDEN_PAGE_TITLES[page as keyof typeof HIDDEN_PAGE_TITLES] : "brand.name";
}

// Whether the sidebar button of `button` is highlighted on `page` (the decks button also covers a
// format and a deck).
export function isSidebarActive(button: string, page: string): boolean {
  if (button === "daily") return page === "daily" || page === "format" || page === "deck";
  return button === page;
}

// The page a digit key 1..8 opens, or undefined.
export function pageForDigit(digit: string): string | undefined {
  if (!/^[1-8]$/.test(digit)) return undefined;
  return SIDEBAR_PAGES[Number(digit) - 1]?.id;
}

// Whether the content area shows the empty state instead of the page.
export function showsEmptyState(page: string, hasMeta: boolean, loading: boolean): boolean {
  return !hasMeta && !loading && !PAGES_WITHOUT_META.includes(page);
}

// The Bo1/Bo3 switch shows on the deck pages only.
export const showsModeSwitch = (page: string): boolean => page === "daily" || page === "format" || page === "deck";
