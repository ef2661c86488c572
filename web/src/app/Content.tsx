import { lazy, Suspense, useState, type ComponentType, type LazyExoticComponent } from "react";
import { useLocale } from "../i18n";
import { useAppStore } from "../store";
import { ErrorBoundary } from "./ErrorBoundary";
import { PAGES_WITHOUT_META, pageTitleKey, showsEmptyState } from "./pages";

// The components of the pages that exist, by page id; a page without one shows its title until it is
// built. Each is loaded on demand.
export const PAGE_COMPONENTS: Partial<Record<string, LazyExoticComponent<ComponentType> | ComponentType>> = {
  stats: lazy(() => import("../pages/deckDetail/StatsWithDecks")),
  daily: lazy(() => import("../pages/decks/DailyPage")),
  format: lazy(() => import("../pages/decks/FormatPage")),
  deck: lazy(() => import("../pages/deck/DeckPage")),
  meta: lazy(() => import("../pages/events/EventsPage")),
  climb: lazy(() => import("../pages/climb/ClimbPage")),
  matchups: lazy(() => import("../pages/matchups/MatchupsPage")),
  sets: lazy(() => import("../pages/sets/SetsPage")),
  formats: lazy(() => import("../pages/formats/FormatHubPage")),
  settings: lazy(() => import("../pages/settings/SettingsPage")),
  glimmerfen: lazy(() => import("../pages/glimmerfen/GlimmerfenPage")),
};

function PageTitleOnly({ page }: { page: string }) {
  const { t } = useLocale();
  return (
    <section className="page-placeholder" data-page={page}>
      <h2>{t(pageTitleKey(page))}</h2>
    </section>
  );
}

// The screen of a page that needs decks while none were ever downloaded. "Retry download" stays on
// screen while its download runs, unable to start a second one.
function EmptyState({ onRetry, busy }: { onRetry: () => void; busy: boolean }) {
  return (
    <section className="empty-state">
      <h2>No deck data available</h2>
      <p>
        This app only shows real, verified meta data — there is no built-in placeholder pack. Connect to the internet and it
        will download today’s lists automatically.
      </p>
      <button type="button" className="btn btn--primary" disabled={busy} aria-busy={busy} onClick={onRetry}>
        Retry download
      </button>
    </section>
  );
}

// `ready` is the shell's: until the first refresh has settled (or the start-up wait ran out) a page
// without decks shows its own loading state, not the empty state.
export function Content({ contentRef, ready = true }: { contentRef: React.RefObject<HTMLElement | null>; ready?: boolean }) {
  const page = useAppStore((s) => s.page);
  const hasMeta = useAppStore((s) => Boolean(s.meta));
  const loading = useAppStore((s) => s.loading === true);
  const refreshMeta = useAppStore((s) => s.refreshMeta);
  const [retrying, setRetrying] = useState(false);
  const Page = PAGE_COMPONENTS[page];
  const retry = () => {
    if (retrying || !refreshMeta) return;
    setRetrying(true);
    Promise.resolve()
      .then(() => refreshMeta())
      .catch(() => {})
      .finally(() => setRetrying(false));
  };
  const empty = ready && !hasMeta && (retrying ? !PAGES_WITHOUT_META.includes(page) : showsEmptyState(page, hasMeta, loading));
  return (
    <main ref={contentRef} className={`content content-enter${page === "glimmerfen" ? " content--flush" : ""}`}>
      <ErrorBoundary resetKey={page}>
        {empty ? (
          <EmptyState onRetry={retry} busy={retrying || loading} />
        ) : Page ? (
          <Suspense fallback={null}>
            <Page />
          </Suspense>
        ) : (
          <PageTitleOnly page={page} />
        )}
      </ErrorBoundary>
    </main>
  );
}
