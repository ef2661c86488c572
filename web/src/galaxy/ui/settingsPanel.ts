// The settings panel (top right "SETTINGS"): the look's sliders and switches, fullscreen where the
// browser offers it, "Reset look", and the renderer's frame rate and visible stars.
import { resetLook } from "../app/settings";
import type { Visual } from "../app/store";
import type { Ui } from "./context";
import { button, checkRow, h } from "./dom";
import { fullscreenAvailable, setFullscreen, storeFullscreenWish } from "./fullscreen";
import { formatCount } from "./looks";

type Slider = [keyof Visual & ("bloom" | "exposure" | "starSize" | "nebula" | "dimFiltered"), string, number, number, string];
const SLIDERS: readonly Slider[] = [
  ["bloom", "Bloom", 3, 0.05, "Soft glow around bright stars. Higher values give a dreamy halo; too high washes the nebula to white."],
  ["exposure", "Exposure", 3, 0.05, "Overall brightness of the sky, stars and nebula alike."],
  ["starSize", "Star size", 3, 0.05, "How large stars are drawn. Popular cards stay the largest."],
  ["nebula", "Nebula intensity", 2, 0.05, "How thick the glowing clouds behind the stars are."],
  ["dimFiltered", "Dim filtered-out", 1, 0.01, "How much of their light filtered-out stars keep. 0 hides them."],
];
type Switch = [keyof Visual & ("showNebula" | "showLabels" | "motionBlur" | "autoRotate"), string, string];
const SWITCHES: readonly Switch[] = [
  ["showNebula", "Nebula", "The clouds and the glowing core."],
  ["showLabels", "Labels", "Names of popular cards near the camera."],
  ["motionBlur", "Motion blur", "Bright stars leave short trails as the view moves."],
  ["autoRotate", "Auto-rotate", "The galaxy turns slowly after a few seconds without input."],
];

export function settingsPanel(ui: Ui): { element: HTMLElement; toggle: HTMLElement; open(): void; close(): void; isOpen(): boolean } {
  const { doc, store, universe } = ui;
  const sliders = SLIDERS.map(([key, text, max, step, tip]) => {
    const input = h(doc, "input", { label: text, attrs: { type: "range", min: "0", max: String(max), step: String(step) } });
    const value = h(doc, "output", { class: "zqv-settings__value" });
    input.addEventListener("input", () => store.patchVisual({ [key]: Number(input.value) }));
    const row = h(doc, "label", { class: "zqv-settings__row" }, h(doc, "span", { text: text }), input, value);
    row.dataset.tip = tip;
    return { key, input, value, row };
  });
  const switches = SWITCHES.map(([key, text, tip]) => ({ key, ...checkRow(doc, text, tip, (on) => store.patchVisual({ [key]: on })) }));
  const { box: fullBox, row: fullRow } = checkRow(doc, "Fullscreen", "Fill the whole screen. Remembered for the next visit.", (on) => {
    storeFullscreenWish(ui.storage, on);
    setFullscreen(doc, on);
  });
  fullRow.hidden = !fullscreenAvailable(doc);
  const onFullscreen = () => (fullBox.checked = Boolean(doc.fullscreenElement));
  doc.addEventListener("fullscreenchange", onFullscreen);
  ui.keep(() => doc.removeEventListener("fullscreenchange", onFullscreen));

  const resetButton = button(doc, "Reset look", { class: "zqv-chip" }, () => resetLook(store, ui.storage));
  resetButton.dataset.tip = "Every slider and switch back to how the galaxy first looked.";
  const fps = h(doc, "span", { class: "zqv-settings__fps" });
  const visible = h(doc, "span", { class: "zqv-settings__visible" });
  const telemetry = h(doc, "p", { class: "zqv-settings__telemetry" }, fps, visible);
  telemetry.dataset.tip = "Frames drawn per second, and the stars the filters leave visible.";
  const element = h(
    doc,
    "section",
    { class: "zqv-settings zqv-panel", label: "Settings" },
    h(doc, "h3", { text: "Rendering" }),
    ...sliders.map((s) => s.row),
    h(doc, "h3", { text: "Display" }),
    ...switches.map((s) => s.row),
    fullRow,
    resetButton,
    h(doc, "h3", { text: "Telemetry" }),
    telemetry,
  );
  element.hidden = true;
  const toggle = button(doc, "SETTINGS", { class: "zqv-settings__toggle", attrs: { "aria-expanded": "false" } });
  const setOpen = (open: boolean) => {
    element.hidden = !open;
    toggle.setAttribute("aria-expanded", String(open));
  };
  toggle.addEventListener("click", () => setOpen(element.hidden));

  const showVisual = () => {
    const v = store.state.visual;
    for (const s of sliders) {
      s.input.value = String(v[s.key]);
      s.value.textContent = v[s.key].toFixed(2);
    }
    for (const s of switches) s.box.checked = v[s.key];
  };
  const showStats = () => {
    const s = store.state.stats;
    fps.textContent = `FPS ${s.fps}`;
    visible.textContent = `VISIBLE ${formatCount(s.visible)} / ${formatCount(s.total || universe.count)}`;
  };
  showVisual();
  showStats();
  onFullscreen();
  ui.keep(store.on("visual", showVisual));
  ui.keep(store.on("stats", showStats));
  return { element, toggle, open: () => setOpen(true), close: () => setOpen(false), isOpen: () => !element.hidden };
}
