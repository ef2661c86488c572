import { ownRecord, PREFS_KEY, readJson } from "../prefs/storage";
import { isSkinId, type SkinId } from "./skins";

export type Theme = "dark" | "light";

function root(): HTMLElement | undefined {
  return typeof document === "undefined" ? undefined : document.documentElement;
}

// Marks the root for the light theme (or not) and sets its colour scheme so native controls follow.
export function applyTheme(theme: Theme): void {
  const el = root();
  if (!el) return;
  if (theme === "light") el.setAttribute("data-theme", "light");
  else el.removeAttribute("data-theme");
  el.style.colorScheme = theme === "light" ? "light" : "dark";
}

// Marks the root with the skin id; classic is the unmarked base.
export function applySkin(skin: SkinId): void {
  const el = root();
  if (!el) return;
  if (skin === "classic") el.removeAttribute("data-skin");
  else el.setAttribute("data-skin", skin);
}

export function applyThemeAndSkin(theme: Theme, skin: SkinId): void {
  applySkin(skin);
  applyTheme(theme);
}

// Marks the root when motion is reduced by preference.
export function applyReduceMotion(on: boolean): void {
  const el = root();
  if (!el) return;
  if (on) el.setAttribute("data-reduce-motion", "1");
  else el.removeAttribute("data-reduce-motion");
}

// Applies the stored theme and skin (dark and classic when nothing readable is stored) and answers them.
export function bootAppearance(): { theme: Theme; skin: SkinId } {
  const stored = ownRecord(readJson(PREFS_KEY));
  const theme: Theme = stored.theme === "light" ? "light" : "dark";
  const skin: SkinId = isSkinId(stored.skin) ? stored.skin : "classic";
  applyThemeAndSkin(theme, skin);
  return { theme, skin };
}
