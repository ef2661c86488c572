// Types of synthetic.mjs, for the galaxy's benchmarks and tests that make the sample in memory.
import type { CatalogueMeta } from "../../web/src/galaxy/data/writer.mjs";

export const SAMPLE_SIZES: Readonly<{ printings: number; names: number; sets: number; artists: number }>;
export function syntheticCatalogue(options?: {
  seed?: number;
  sizes?: { printings: number; names: number; sets: number; artists: number };
  generatedAt?: string;
}): { meta: CatalogueMeta; bin: Uint8Array };
