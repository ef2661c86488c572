// Reads the card-data service's bulk card file as a stream: one JSON list of card objects, several
// hundred MB uncompressed, too long for one JavaScript string. The list is cut into its elements at the
// top level (bytes, so a card's text may hold any character) and each element is parsed alone. A file
// that starts with the gzip magic is decompressed on the way.
import { createReadStream } from "node:fs";
import { open } from "node:fs/promises";
import { createGunzip } from "node:zlib";

const OPEN_BRACKET = 0x5b;
const CLOSE_BRACKET = 0x5d;
const OPEN_BRACE = 0x7b;
const CLOSE_BRACE = 0x7d;
const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const BOM = [0xef, 0xbb, 0xbf];

export class BulkFileError extends Error {
  name = "BulkFileError";
}

const isBlank = (b) => b === 0x20 || b === 0x0a || b === 0x0d || b === 0x09;

// The elements of the JSON list that `chunks` (an async iterable of byte chunks) spells, parsed one by
// one. Throws a `BulkFileError` when the text is not one JSON list, or ends before the list does.
export async function* listElements(chunks) {
  // before: nothing read yet; between: inside the list, before an element or the end; value: inside an
  // element; after: past the list's end.
  let state = "before";
  let depth = 0;
  let inString = false;
  let escaped = false;
  let pieces = [];
  let index = 0;
  // Bytes read before this chunk: a byte-order mark is skipped at the very start only.
  let base = 0;

  const element = () => {
    const text = Buffer.concat(pieces).toString("utf8");
    pieces = [];
    try {
      return JSON.parse(text);
    } catch {
      throw new BulkFileError(`the bulk card file is not valid JSON at entry ${index + 1}`);
    }
  };

  for await (const raw of chunks) {
    const chunk = Buffer.isBuffer(raw) ? raw : Buffer.from(raw);
    let start = state === "value" ? 0 : -1;
    for (let i = 0; i < chunk.length; i++) {
      const b = chunk[i];
      if (state === "value") {
        if (inString) {
          if (escaped) escaped = false;
          else if (b === BACKSLASH) escaped = true;
          else if (b === QUOTE) inString = false;
          continue;
        }
        if (b === QUOTE) inString = true;
        else if (b === OPEN_BRACE || b === OPEN_BRACKET) depth += 1;
        else if (b === CLOSE_BRACE || b === CLOSE_BRACKET) {
          if (depth > 0) depth -= 1;
          else {
            // The list's own end: the element before it is whole.
            pieces.push(chunk.subarray(start, i));
            yield element();
            index += 1;
            state = "after";
          }
        } else if (b === COMMA && depth === 0) {
          pieces.push(chunk.subarray(start, i));
          yield element();
          index += 1;
          state = "between";
        }
        continue;
      }
      if (isBlank(b)) continue;
      if (state === "before" && base + i < 3 && b === BOM[base + i]) continue;
      if (state === "before") {
        if (b !== OPEN_BRACKET) throw new BulkFileError("the bulk card file is not a JSON list of cards");
        state = "between";
      } else if (state === "between") {
        if (b === CLOSE_BRACKET && index === 0 && pieces.length === 0) {
          state = "after";
        } else if (b === COMMA || b === CLOSE_BRACKET) {
          throw new BulkFileError(`the bulk card file is not valid JSON at entry ${index + 1}`);
        } else {
          state = "value";
          start = i;
          depth = 0;
          i -= 1;
        }
      } else {
        throw new BulkFileError("the bulk card file goes on after its list ends");
      }
    }
    if (state === "value") pieces.push(chunk.subarray(start === -1 ? 0 : start));
    base += chunk.length;
  }
  if (state === "before") throw new BulkFileError("the bulk card file is empty");
  if (state !== "after") throw new BulkFileError(`the bulk card file is cut short after ${index} entries`);
}

// Whether `bytes` start with the gzip magic.
export const startsWithGzip = (bytes) => bytes.length >= 2 && bytes[0] === 0x1f && bytes[1] === 0x8b;

// Whether the file at `path` starts with the gzip magic.
export async function isGzipFile(path) {
  const file = await open(path, "r");
  try {
    const head = Buffer.alloc(2);
    const { bytesRead } = await file.read(head, 0, 2, 0);
    return startsWithGzip(head.subarray(0, bytesRead));
  } finally {
    await file.close();
  }
}

// The card objects of the bulk file at `path`, plain or gzip-compressed. A damaged gzip stream is a
// `BulkFileError` too.
export async function* bulkFileCards(path) {
  const plain = createReadStream(path, { highWaterMark: 1 << 20 });
  let source = plain;
  if (await isGzipFile(path)) {
    source = plain.pipe(createGunzip({ chunkSize: 1 << 20 }));
    plain.on("error", (error) => source.destroy(error));
  }
  try {
    yield* listElements(gzipErrorsTold(source));
  } finally {
    source.destroy();
    plain.destroy();
  }
}

async function* gzipErrorsTold(stream) {
  try {
    yield* stream;
  } catch (error) {
    if (error?.code?.startsWith?.("Z_") || error?.errno < 0) {
      throw new BulkFileError(`the bulk card file's compression is damaged (${error.message})`);
    }
    throw error;
  }
}
