// The Format Hub page: the sets bundle's formats block (the Standard and Pioneer set pools, the next
// rotation, the ban lists) joined with the meta board and the tracked matches. Opening it marks the ban
// news as seen; a tab asked for through `openFormatHub` is taken over and cleared.
import { useEffect, useState } from "react";
import { useLocale } from "../../i18n";
import type { SetsBundle } from "../../meta/setsReader";
import { SETS_UNAVAILABLE_MESSAGE } from "../../sets/setsFeed";
import { useAppStore } from "../../store";
import { FormatHub } from "./FormatHub";
import { hubTabs, nextRotation, setCount, type TabRequest } from "./formatHubModel";
import "../decks/decks.css";
import "./formats.css";

// The sets feed names what it failed to fetch after the Set Radar; here the same failure is the hub's.
export const HUB_UNAVAILABLE_MESSAGE =
  "Could not download the format lists (legality, rotation and bans) and no cached copy exists. Check your connection — the app retries when you’re back online.";

export const hubErrorText = (error: string): string => (error === SETS_UNAVAILABLE_MESSAGE ? HUB_UNAVAILABLE_MESSAGE : error);

function Loading() {
  return (
    <section className="page-loading format-hub-state" aria-busy="true">
      <div className="skeleton-line" />
      <div className="skeleton-line skeleton-line--short" />
      <p>Loading format hub…</p>
    </section>
  );
}

function RetryButton({ label }: { label: string }) {
  const refreshSets = useAppStore((s) => s.refreshSets);
  const loading = useAppStore((s) => s.setsLoading);
  return (
    <button type="button" className="btn btn--primary" disabled={loading} aria-busy={loading} onClick={() => void refreshSets()}>
      {label}
    </button>
  );
}

function Head({ bundle }: { bundle: SetsBundle }) {
  const { t } = useLocale();
  const standard = bundle.formats?.standard;
  const pioneer = bundle.formats?.pioneer;
  const leaving = standard?.rotation?.cardNames.length ?? 0;
  return (
    <header className="page-head">
      <span className="eyebrow">{t("formats.eyebrow")}</span>
      <h2>{t("formats.title")}</h2>
      <p>
        Real Standard and Pioneer set pools, rotation windows, and ban lists — from official card legalities and the community rotation
        calendar. Snapshot <strong>{bundle.date || "—"}</strong>
        {standard ? ` · Std ${setCount(standard.sets.length)}` : null}
        {leaving > 0 ? ` · ${leaving} cards leave next` : null}
        {pioneer ? ` · Pio ${setCount(pioneer.sets.length)}` : null}.
      </p>
    </header>
  );
}

export default function FormatHubPage() {
  const bundle = useAppStore((s) => s.sets);
  const loading = useAppStore((s) => s.setsLoading);
  const error = useAppStore((s) => s.setsError);
  const focus = useAppStore((s) => s.formatsFocusTab);
  const clearFormatsFocus = useAppStore((s) => s.clearFormatsFocus);
  const markBansSeen = useAppStore((s) => s.markBansSeen);
  const { locale } = useLocale();
  const [request, setRequest] = useState<TabRequest | null>(() => (focus ? { tab: focus } : null));

  useEffect(() => {
    markBansSeen();
  }, [markBansSeen]);

  useEffect(() => {
    if (focus === null) return;
    setRequest({ tab: focus });
    clearFormatsFocus();
  }, [focus, clearFormatsFocus]);

  if (!bundle) {
    if (error && !loading) {
      return (
        <section className="page-error format-hub-state">
          <h2>Format hub offline</h2>
          <p className="page-error__message">{hubErrorText(error)}</p>
          <RetryButton label="Retry" />
        </section>
      );
    }
    return <Loading />;
  }
  const tabs = hubTabs(bundle.formats);
  if (tabs.length === 0) {
    return (
      <section className="empty-state format-hub-state">
        <h2>Format hub not in this feed</h2>
        <p>Legality, rotation, and ban lists ship with the set radar. Sync when you're online and they'll appear here — nothing is invented offline.</p>
        <RetryButton label="Retry download" />
      </section>
    );
  }
  return (
    <section className="format-hub-page">
      <Head bundle={bundle} />
      <FormatHub formats={bundle.formats!} tabs={tabs} request={request} next={nextRotation(bundle.formats?.standard?.sets ?? [], locale)} />
    </section>
  );
}
