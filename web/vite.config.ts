import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// The build is embedded into the executable and served from the application's own scheme under a
// script policy that admits files only, so every script, page chunks included, must be a file under
// /assets (no inline module preloads).
export default defineConfig({
  base: "/",
  plugins: [react()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    assetsDir: "assets",
  },
  server: { port: 1420, strictPort: true },
  test: {
    include: ["src/**/*.test.{ts,tsx}", "scripts/**/*.test.ts"],
    environment: "node",
    // Calendar dates are local dates: the tests pin a zone with a daylight-saving change.
    env: { TZ: "Europe/Berlin" },
    restoreMocks: true,
    // A busy machine (CI, a build beside the tests) can take seconds to load a page's modules the
    // first time; a test that hangs still fails, only later.
    testTimeout: 30000,
    hookTimeout: 30000,
  },
});
