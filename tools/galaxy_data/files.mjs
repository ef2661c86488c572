// Writes a catalogue's two files into a folder, each through a temporary file, so a half-written
// catalogue is never left under the final names.
import { mkdirSync, renameSync, writeFileSync } from "node:fs";
import { join } from "node:path";

export const META_NAME = "universe-meta.json";
export const BIN_NAME = "universe.bin";

function replace(path, data) {
  const temporary = `${path}.tmp`;
  writeFileSync(temporary, data);
  renameSync(temporary, path);
}

export function writeCatalogue(dir, { meta, bin }) {
  mkdirSync(dir, { recursive: true });
  replace(join(dir, BIN_NAME), bin);
  replace(join(dir, META_NAME), JSON.stringify(meta));
}
