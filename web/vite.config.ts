import { defineConfig } from "vite";

// The build is embedded into the executable and served from the application's own scheme, so every
// script must be a file (no inline module preloads) to pass the page's script policy.
export default defineConfig({
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  server: { port: 1420, strictPort: true },
});
