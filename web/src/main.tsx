import { lazy, StrictMode, Suspense } from "react";
import { createRoot } from "react-dom/client";
import { bootAppearance } from "./appearance/appearance";
import { ErrorBoundary } from "./app/ErrorBoundary";
import { routeOf, type Route } from "./app/routes";
import { emitPrefsOverlay } from "./bridge/commands";
import { applyStoredLocale, setPrefAnnouncer } from "./i18n";
import "./appearance/tokens.css";
import "./styles/app.css";

// Each window's page is its own module, loaded only by the window that shows it.
// A companion page gets the real card, meta and record services before it first renders.
function companionPage<T>(load: () => Promise<T>): () => Promise<T> {
  return () =>
    Promise.all([load(), import("./companion/services")]).then(([page, services]) => {
      services.connectCompanionServices();
      return page;
    });
}

const PAGES: Record<Route, ReturnType<typeof lazy>> = {
  overlay: lazy(companionPage(() => import("./companion/OverlayApp"))),
  toast: lazy(() => import("./companion/ToastApp")),
  "presence-menu": lazy(() => import("./companion/PresenceMenuApp")),
  presence: lazy(() => import("./companion/PresenceApp")),
  main: lazy(() => import("./app/MainApp")),
};

bootAppearance();
// A language chosen in one window reaches the others through the shared preferences event.
setPrefAnnouncer(emitPrefsOverlay);
applyStoredLocale();
const route = routeOf(window.location.hash);
const Page = PAGES[route];
const mount = document.getElementById("root");
if (mount) {
  createRoot(mount).render(
    <StrictMode>
      <ErrorBoundary silent={route !== "main"}>
        <Suspense fallback={null}>
          <Page />
        </Suspense>
      </ErrorBoundary>
    </StrictMode>,
  );
}
