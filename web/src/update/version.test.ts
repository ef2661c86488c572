import { describe, expect, it } from "vitest";
import { detectOs } from "../shared/os";
import { downloadUrlFor } from "./downloads";
import { progressStep, type DownloadTally } from "./progress";
import { isNewerVersion } from "./version";
import type { UpdaterProgressEvent } from "../bridge/plugins";

describe("isNewerVersion", () => {
  it.each([
    ["3.9.9", "3.9.9", false],
    ["3.9.10", "3.9.9", true],
    ["3.10.0", "3.9.9", true],
    ["3.9", "3.9.0", false],
    ["3.9.0.1", "3.9", true],
    ["v4", "3.9.9", true],
    ["V3.9.9", "v3.9.9", false],
    ["3.9.8", "3.9.9", false],
    ["3.9.9-beta", "3.9.9", false],
    ["3.x.1", "3.0.0", true],
    ["", "0.0.1", false],
    ["10.0.0", "9.99.99", true],
  ])("%s against %s is %s", (a, b, newer) => {
    expect(isNewerVersion(a, b)).toBe(newer);
  });
});

describe("detectOs", () => {
  it.each([
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "windows"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "macos"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", "linux"],
    ["Mozilla/5.0 (X11; FreeBSD amd64)", "linux"],
    ["something WINDOWS and linux", "windows"],
    ["Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)", "unknown"],
    ["", "unknown"],
  ])("%s", (ua, os) => {
    expect(detectOs(ua)).toBe(os);
  });
});

describe("downloadUrlFor", () => {
  const installer = "https://marrowlight.app/dl/Marrowlight.dmg";
  it.each([
    ["the entry for the system", { downloads: { macos: installer } }, "macos", installer],
    ["the Windows fallback address", { downloadUrl: "https://marrowlight.app/setup.exe" }, "windows", "https://marrowlight.app/setup.exe"],
    ["no fallback for other systems", { downloadUrl: installer }, "linux", undefined],
    ["an http entry counts as none", { downloads: { macos: "http://marrowlight.app/x.dmg" } }, "macos", undefined],
    ["a javascript entry counts as none", { downloads: { windows: "javascript:alert(1)" } }, "windows", undefined],
    ["a file entry counts as none", { downloadUrl: "file:///etc/passwd" }, "windows", undefined],
    ["a relative entry counts as none", { downloads: { linux: "/dl/x.AppImage" } }, "linux", undefined],
    ["a bad entry falls back on Windows", { downloads: { windows: "ftp://x" }, downloadUrl: "https://m.app/s.exe" }, "windows", "https://m.app/s.exe"],
    ["a non-text entry counts as none", { downloads: { linux: 5 } }, "linux", undefined],
    ["an inherited key is not an entry", { downloads: Object.create({ linux: installer }) }, "linux", undefined],
    ["no record", null, "windows", undefined],
  ])("%s", (_name, record, os, expected) => {
    expect(downloadUrlFor(record, os as ReturnType<typeof detectOs>)).toBe(expected);
  });
});

describe("install progress", () => {
  function run(events: UpdaterProgressEvent[]): number[] {
    const tally: DownloadTally = { total: 0, received: 0 };
    return events.map((e) => progressStep(tally, e));
  }

  it.each([
    [
      "a known size climbs and reaches 100 only at the finish",
      [{ event: "Started", contentLength: 1000 }, { event: "Progress", chunkLength: 500 }, { event: "Progress", chunkLength: 500 }, { event: "Progress", chunkLength: 20 }, { event: "Finished" }],
      [0, 50, 99, 99, 100],
    ],
    [
      "an unknown size reports -1 until the finish",
      [{ event: "Started", contentLength: null }, { event: "Progress", chunkLength: 10 }, { event: "Finished" }],
      [-1, -1, 100],
    ],
    [
      "a zero size counts as unknown",
      [{ event: "Started", contentLength: 0 }, { event: "Progress", chunkLength: 10 }, { event: "Finished" }],
      [-1, -1, 100],
    ],
    [
      "bogus chunk sizes add nothing",
      [{ event: "Started", contentLength: 100 }, { event: "Progress", chunkLength: -50 }, { event: "Progress", chunkLength: Number.NaN }, { event: "Progress", chunkLength: 25 }],
      [0, 0, 0, 25],
    ],
  ] as [string, UpdaterProgressEvent[], number[]][])("%s", (_name, events, expected) => {
    expect(run(events)).toEqual(expected);
  });
});
