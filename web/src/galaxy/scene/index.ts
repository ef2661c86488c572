// The galaxy's 3D scene (three.js): `createScene` draws every printing as a star and follows the store.
export { createScene, type DrawMode, type GalaxySceneControls } from "./galaxyScene";
