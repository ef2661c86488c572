import { openExternal } from "../bridge/openExternal";
import { useLocale } from "../i18n";
import type { ServiceStatus } from "../site/serviceStatus";
import { APP_VERSION, RELEASE_NOTES, STATUS_URL } from "../site/sites";
import { useAppStore } from "../store";
import { cachedFeedBanner, rankUpBanner, statusBanner, updateBanner, whatsNewBanner } from "./banners";
import { bareVersion } from "../update/version";

interface Props {
  status: ServiceStatus | null;
  lastSeenVersion: string | null;
  onGotIt(): void;
}

// The banners under the top bar, in their fixed order; each shows only while its condition holds.
export function Banners({ status, lastSeenVersion, onGotIt }: Props) {
  const { t } = useLocale();
  const rankUpMoment = useAppStore((s) => s.rankUpMoment);
  const feedStatus = useAppStore((s) => s.feedStatus);
  const updateAvailable = useAppStore((s) => s.updateAvailable);
  const dismissed = useAppStore((s) => s.dismissedUpdateVersion);
  const updating = useAppStore((s) => s.updating);
  const progress = useAppStore((s) => s.updateProgress);
  const clearRankUpMoment = useAppStore((s) => s.clearRankUpMoment);
  const setPage = useAppStore((s) => s.setPage);
  const installUpdate = useAppStore((s) => s.installUpdate);
  const dismissUpdate = useAppStore((s) => s.dismissUpdate);

  const service = statusBanner(status);
  const rankUp = rankUpBanner(rankUpMoment);
  const whatsNew = whatsNewBanner(lastSeenVersion, APP_VERSION, RELEASE_NOTES);
  const update = updateBanner(updateAvailable, dismissed, updating, progress);

  return (
    <div className="banners">
      {service ? (
        <div className={`banner banner--${service.tone}`} role="status" data-banner="status">
          <strong>{t(service.titleKey)}</strong>
          {" — "}
          {service.headline}
          {service.detail ? ` ${service.detail}` : null}{" "}
          <button type="button" className="btn btn--small" onClick={() => void openExternal(STATUS_URL)}>
            {t("banners.details")}
          </button>
        </div>
      ) : null}
      {rankUp ? (
        <div className="banner banner--gold" data-banner="rankup">
          <strong>{t("banners.rankUp")}</strong>
          {rankUp.text}{" "}
          <button type="button" className="btn btn--small" onClick={() => { clearRankUpMoment(); setPage("climb"); }}>
            {t("banners.openClimb")}
          </button>
          <button type="button" className="btn btn--small" onClick={() => { clearRankUpMoment(); setPage("stats"); }}>
            {t("banners.myStats")}
          </button>
          <button type="button" className="btn btn--small" onClick={clearRankUpMoment}>
            Dismiss
          </button>
        </div>
      ) : null}
      {whatsNew.show ? (
        <div className="banner" data-banner="whats-new">
          <strong>{t("banners.updatedTo", { version: bareVersion(APP_VERSION) })}</strong>
          {whatsNew.text}{" "}
          <button type="button" className="btn btn--small" onClick={onGotIt}>
            {t("common.gotIt")}
          </button>
        </div>
      ) : null}
      {cachedFeedBanner(feedStatus) ? (
        <div className="banner" data-banner="offline">
          <strong>{t("banners.offline")}</strong>
          {" — "}
          {t("banners.offlineBody")}
        </div>
      ) : null}
      {update && updateAvailable ? (
        <div className="banner banner--azure" data-banner="update">
          <strong>{t("banners.newVersion")}</strong>
          {" — "}
          {t("banners.newVersionBody", { remote: bareVersion(updateAvailable.version), local: bareVersion(APP_VERSION) })}
          {updateAvailable.notes ? <span className="banner__notes"> {updateAvailable.notes}</span> : null}{" "}
          {update.kind === "installing" ? (
            <span>{update.text}</span>
          ) : update.kind === "in-app" ? (
            <>
              <button type="button" className="btn btn--small" onClick={() => void installUpdate()}>
                Update &amp; restart
              </button>
              {" — installs in-app, then relaunches. "}
              <button type="button" className="btn btn--small" title="Dismiss this version" onClick={dismissUpdate}>
                {t("common.later")}
              </button>
            </>
          ) : update.kind === "download" ? (
            <>
              <button type="button" className="btn btn--small" onClick={() => void openExternal(update.url)}>
                Download installer
              </button>
              {" — run the setup file once it downloads. "}
              <button type="button" className="btn btn--small" onClick={dismissUpdate}>
                Later
              </button>
            </>
          ) : (
            <span>Open Settings → Check for updates.</span>
          )}
        </div>
      ) : null}
    </div>
  );
}
