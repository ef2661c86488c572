import { describe, expect, it } from "vitest";
import { SITE_HOST, SITE_MIRROR_HOST, VERSION } from "../generated/buildSettings";
import { APP_VERSION, feedbackUrl, PRIVACY_URL, SITE_LIST, STATUS_URL, USER_AGENT } from "./sites";

describe("site addresses", () => {
  it("come from the build settings the native program uses", () => {
    expect(APP_VERSION).toBe(VERSION);
    expect(SITE_LIST).toEqual([`https://${SITE_HOST}`, `https://${SITE_MIRROR_HOST}`]);
    expect(PRIVACY_URL).toBe(`https://${SITE_HOST}/privacy.html`);
    expect(STATUS_URL).toBe(`https://${SITE_HOST}/status.html`);
    expect(USER_AGENT).toBe(`Marrowlight/${VERSION} (https://${SITE_HOST}; local companion)`);
  });

  it.each([
    ["3.9.9", "?from=app&v=3.9.9"],
    ["4.0 beta&x=1", "?from=app&v=4.0+beta%26x%3D1"],
  ])("feedback link for %j", (version, query) => {
    expect(feedbackUrl(version)).toBe(`https://${SITE_HOST}/feedback.html${query}`);
  });
});
