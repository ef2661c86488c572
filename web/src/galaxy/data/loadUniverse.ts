// Loads the star catalogue from the page's "data/" folder, reporting progress as it goes: the header,
// then the columns by bytes as they arrive, then the checked `Universe`.
import { CatalogueError, REBUILD_HINT } from "./catalogueCheck";
import { Universe } from "./universe";

export type Progress = (fraction: number, label: string) => void;

export interface LoadOptions {
  /** Where "data/" lies; the page's own address by default. */
  base?: string | URL;
  fetch?: typeof fetch;
  /** A download that delivers nothing for this long fails (ms). */
  stallMs?: number;
  /** Formats the count in the last label; the interface writes its numbers the "en-US" way. */
  locale?: string;
}

export const META_FILE = "data/universe-meta.json";
export const BIN_FILE = "data/universe.bin";
export const STALL_MS = 20_000;
export const COUNT_LOCALE = "en-US";

// What a player reads when the program was built without the catalogue (offline, say): no file names
// or build settings, and where to find out how to get a build that has one.
export const NO_CATALOGUE =
  "This build has no star catalogue, so the galaxy has no stars to show. The catalogue is made from the " +
  "card data while Marrowlight is built: build it again with an internet connection, or install a copy " +
  "built that way. The README's section “The card galaxy” says how.";

// Reads `body` chunk by chunk, failing when no chunk comes for `stallMs`.
async function readChunks(
  body: ReadableStream<Uint8Array>,
  stallMs: number,
  onBytes: (read: number) => void,
): Promise<Uint8Array[]> {
  const reader = body.getReader();
  const chunks: Uint8Array[] = [];
  let read = 0;
  for (;;) {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const stalled = new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(new CatalogueError(`universe.bin stalled: no data for ${Math.round(stallMs / 1000)} s.`)), stallMs);
    });
    let step: ReadableStreamReadResult<Uint8Array>;
    try {
      step = await Promise.race([reader.read(), stalled]);
    } catch (error) {
      reader.cancel().catch(() => {});
      throw error;
    } finally {
      clearTimeout(timer);
    }
    if (step.done) return chunks;
    chunks.push(step.value);
    read += step.value.byteLength;
    onBytes(read);
  }
}

function join(chunks: Uint8Array[], total: number): Uint8Array {
  const out = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.byteLength;
  }
  return out;
}

export async function loadUniverse(progress: Progress = () => {}, options: LoadOptions = {}): Promise<Universe> {
  const get = options.fetch ?? fetch;
  const base = options.base ?? (typeof location !== "undefined" ? location.href : "http://localhost/");
  const stallMs = options.stallMs ?? STALL_MS;

  progress(0.02, "Reading star catalogue");
  const metaResponse = await get(new URL(META_FILE, base).href).catch(() => null);
  if (!metaResponse || !metaResponse.ok) throw new CatalogueError(NO_CATALOGUE, "missing");
  const metaText = await metaResponse.text();
  let meta: unknown;
  try {
    meta = JSON.parse(metaText);
  } catch {
    throw new CatalogueError(`universe-meta.json is damaged: it is not JSON. ${REBUILD_HINT}`);
  }
  // The version is told before the columns are fetched: another format's columns mean nothing here.
  const version = (meta as { version?: unknown } | null)?.version;
  if (typeof meta === "object" && meta !== null && version !== undefined && version !== 4) {
    throw new CatalogueError(`Data format v${String(version)} but this build expects v4. ${REBUILD_HINT}`);
  }

  const label = "Downloading star positions";
  progress(0.08, label);
  const binResponse = await get(new URL(BIN_FILE, base).href).catch(() => null);
  if (!binResponse || !binResponse.ok) throw new CatalogueError(`universe.bin missing. ${REBUILD_HINT}`);
  const announced = Number(binResponse.headers.get("content-length"));
  let bytes: Uint8Array;
  if (binResponse.body && Number.isSafeInteger(announced) && announced > 0) {
    const chunks = await readChunks(binResponse.body, stallMs, (read) =>
      progress(0.08 + 0.62 * Math.min(1, read / announced), label),
    );
    const total = chunks.reduce((sum, c) => sum + c.byteLength, 0);
    if (total !== announced) {
      throw new CatalogueError(`universe.bin was cut short: ${total} of ${announced} bytes arrived.`);
    }
    bytes = join(chunks, total);
  } else {
    bytes = new Uint8Array(await binResponse.arrayBuffer());
  }

  progress(0.74, "Indexing the catalogue");
  const universe = new Universe(meta, bytes);
  progress(0.8, `${universe.count.toLocaleString(options.locale ?? COUNT_LOCALE)} cards charted`);
  return universe;
}
