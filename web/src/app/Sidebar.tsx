import { ThemesPicker } from "../chrome/ThemesPicker";
import { useLocale } from "../i18n";
import { APP_VERSION, MAKER_URL } from "../site/sites";
import { setsBadge } from "./banners";
import { isSidebarActive, SIDEBAR_PAGES } from "./pages";
import { bareVersion } from "../update/version";

interface Props {
  page: string;
  setsDays: number | null;
  onOpen(page: string): void;
  onOpenGalaxy(): void;
}

const ICONS: Record<string, string> = {
  daily: "▦",
  stats: "◔",
  climb: "▲",
  matchups: "⚔",
  sets: "✦",
  formats: "☰",
  meta: "◷",
  settings: "⚙",
};

export function Sidebar({ page, setsDays, onOpen, onOpenGalaxy }: Props) {
  const { t } = useLocale();
  const badge = setsBadge(setsDays);
  return (
    <aside className="sidebar">
      <div className="sidebar__brand">
        <img src="/app-icon.png" width={36} height={36} alt="" />
        <div>
          <strong>Marrowlight</strong>
          <small>MTG Arena · v{bareVersion(APP_VERSION)}</small>
        </div>
      </div>
      <nav className="sidebar__nav">
        {SIDEBAR_PAGES.map((p, i) => {
          const active = isSidebarActive(p.id, page);
          return (
            <button
              key={p.id}
              type="button"
              className={`nav-btn${active ? " is-active" : ""}`}
              aria-current={active ? "page" : undefined}
              data-page={p.id}
              title={`${t(p.labelKey)} (${i + 1})`}
              onClick={() => onOpen(p.id)}
            >
              <span className="nav-btn__icon" aria-hidden="true">
                {ICONS[p.id]}
              </span>
              <span className="nav-btn__label">{t(p.labelKey)}</span>
              {p.id === "sets" && badge ? (
                <span className="nav-btn__badge" title={t(badge.tooltipKey, { n: badge.n })}>
                  {badge.n === 0 ? t("chrome.dropNow") : badge.text}
                </span>
              ) : null}
            </button>
          );
        })}
      </nav>
      <div className="sidebar__foot">
        <button
          type="button"
          className={`galaxy-launch${page === "glimmerfen" ? " is-active" : ""}`}
          aria-current={page === "glimmerfen" ? "page" : undefined}
          title={t("glimmerfen.tagline")}
          onClick={onOpenGalaxy}
        >
          <strong>{t("glimmerfen.title")}</strong>
          <small>{t("glimmerfen.tagline")}</small>
        </button>
        <ThemesPicker />
        <p className="sidebar__small">{t("brand.unaffiliated")}</p>
        <p className="sidebar__small">
          {t("brand.builtBy")} <a href={MAKER_URL}>{t("brand.maker")}</a>
        </p>
      </div>
    </aside>
  );
}
