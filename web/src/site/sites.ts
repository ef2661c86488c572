import { SITE_HOST, SITE_MIRROR_HOST, VERSION } from "../generated/buildSettings";

// The version the pages report (User-Agent, update compare, feedback link, what's-new banner).
export const APP_VERSION: string = VERSION;

// What the what's-new banner lists after an update to this version.
export const RELEASE_NOTES: readonly string[] = [
  "Windows: the match overlay, companion window, corner badge and match-end alert open again — they had silently stopped since 3.7.0",
  "Export diagnostic now reports overlay health, so a HUD that won't show can be pinned down from one file",
];

export const SITE_PRIMARY = `https://${SITE_HOST}`;
export const SITE_MIRROR = `https://${SITE_MIRROR_HOST}`;
// Every site request tries these in order unless its caller says otherwise.
export const SITE_LIST: readonly string[] = [SITE_PRIMARY, SITE_MIRROR];

// The maker's web site and the name the credit lines show (the sidebar, the share cards' footer).
export const MAKER_URL = `${SITE_PRIMARY}/`;
export const MAKER_NAME = "the Marrowlight team";

export const PRIVACY_URL = `${SITE_PRIMARY}/privacy.html`;
export const STATUS_URL = `${SITE_PRIMARY}/status.html`;
// The tipping page is linked from the product site itself, so no outside account is named here.
export const DONATE_URL = `${SITE_PRIMARY}/donate.html`;

// The site's feedback page, told which version sends the user.
export function feedbackUrl(version: string = APP_VERSION): string {
  const url = new URL("/feedback.html", SITE_PRIMARY);
  url.searchParams.set("from", "app");
  url.searchParams.set("v", version);
  return url.toString();
}

export const USER_AGENT = `Marrowlight/${APP_VERSION} (${SITE_PRIMARY}; local companion)`;

// Default time-out of a timed site request.
export const SITE_TIMEOUT_MS = 8000;
