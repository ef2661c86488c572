import { defineConfig } from "vite";

// The card galaxy is a page of its own, built beside the main interface into dist/glimmerfen/ with
// relative addresses (base "./"), so it runs under "/glimmerfen/" in the program and at any folder of a
// web site. Two scripts: the application, and three.js with the post-processing library.
export default defineConfig({
  root: "glimmerfen",
  base: "./",
  publicDir: "public",
  build: {
    outDir: "../dist/glimmerfen",
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    assetsDir: "assets",
    chunkSizeWarningLimit: 1200,
    rollupOptions: {
      output: {
        entryFileNames: "assets/app-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/app-[hash][extname]",
        manualChunks(id) {
          if (/[\\/]node_modules[\\/](three|postprocessing)[\\/]/.test(id)) return "three";
          return undefined;
        },
      },
    },
  },
});
