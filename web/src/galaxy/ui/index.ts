// The galaxy's interface layer (plain DOM, class names "zqv-…"): `mountUI` builds it over the canvas.
export { mountUI } from "./mountUI";
