import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from "react";
import { useLocale } from "../i18n";
import { useAppStore } from "../store";
import { ErrorBoundary } from "./ErrorBoundary";
import { pageTitleKey, showsEmptyState } from "./pages";

// The components of the pages that exist, by page id; a page without one shows its title until it is
// built. Each is loaded on demand.
export const PAGE_COMPONENTS: Partial<Record<string, LazyExoticComponent<ComponentType> | ComponentType>> = {
  stats: lazy(() => import("../pages/deckDetail/StatsWithDecks")),
};

function PageTitleOnly({ page }: { page: string }) {
  const { t } = useLocale();
  return (
    <section className="page-placeholder" data-page={page}>
      <h2>{t(pageTitleKey(page))}</h2>
    </section>
  );
}

function EmptyState({ onRetry }: { onRetry?: () => unknown }) {
  return (
    <section className="empty-state">
      <h2>No deck data available</h2>
      <p>
        This app only shows real, verified meta data — there is no built-in placeholder pack. Connect to the internet and it
        will download today’s lists automatically.
      </p>
      <button type="button" className="btn btn--primary" onClick={() => void onRetry?.()}>
        Retry download
      </button>
    </section>
  );
}

export function Content({ contentRef }: { contentRef: React.RefObject<HTMLElement | null> }) {
  const page = useAppStore((s) => s.page);
  const hasMeta = useAppStore((s) => Boolean(s.meta));
  const loading = useAppStore((s) => s.loading === true);
  const refreshMeta = useAppStore((s) => s.refreshMeta);
  const Page = PAGE_COMPONENTS[page];
  return (
    <main ref={contentRef} className={`content content-enter${page === "glimmerfen" ? " content--flush" : ""}`}>
      <ErrorBoundary resetKey={page}>
        {showsEmptyState(page, hasMeta, loading) ? (
          <EmptyState onRetry={refreshMeta} />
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
