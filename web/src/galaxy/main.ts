// The galaxy page's entry: its style sheet, then the boot with the scene and the interface layer.
import "./galaxy.css";
import { boot } from "./app/boot";
import { createScene } from "./scene";
import { mountUI } from "./ui";

void boot(window, { createScene, mountUI });
