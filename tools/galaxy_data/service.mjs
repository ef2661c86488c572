// The card-data service's bulk files, as a build reaches them: the bulk-data listing and one download.
// HTTPS only, trusting the system's certificate store as well as Node's own list (a machine's own CA,
// and the test road's, live only there). Every failure is an error with one line of text.
import { createWriteStream, readFileSync, rmSync } from "node:fs";
import { request } from "node:https";
import { rootCertificates } from "node:tls";
import { createGunzip, gunzipSync } from "node:zlib";
import { startsWithGzip } from "./bulkStream.mjs";

export const LISTING_URL = "https://api.scryfall.com/bulk-data";
export const BULK_TYPE = "default_cards";
// The service asks for an Accept header and a User-Agent that names the application.
export const ACCEPT = "application/json";
export const LISTING_TIMEOUT_MS = 20_000;
export const DOWNLOAD_STALL_MS = 60_000;
const MAX_REDIRECTS = 5;
const MAX_LISTING_BYTES = 4 << 20;
// Far above the real file; a download without a listed size still ends somewhere.
const MAX_DOWNLOAD_BYTES = 8 * 1024 ** 3;
const SYSTEM_BUNDLES = ["/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/cert.pem"];

export class ServiceError extends Error {
  name = "ServiceError";
}

// An answer that stopped coming: the connection was ended by the idle bound, not by the server.
class StallError extends ServiceError {
  name = "StallError";
}

let trusted = null;

// Node's own roots plus the system bundle (SSL_CERT_FILE when it names one).
function trustedRoots() {
  if (trusted) return trusted;
  const roots = [...rootCertificates];
  const candidates = process.env.SSL_CERT_FILE ? [process.env.SSL_CERT_FILE, ...SYSTEM_BUNDLES] : SYSTEM_BUNDLES;
  for (const file of candidates) {
    try {
      roots.push(readFileSync(file, "utf8"));
      break;
    } catch {
      // The next place a distribution keeps its bundle.
    }
  }
  trusted = roots;
  return roots;
}

// An error as one line: its message's first line, with its code when the message does not name it.
export function describe(error) {
  if (error instanceof ServiceError) return error.message;
  const code = error?.code ? `${error.code}` : "";
  const text = String(error?.message ?? error).split("\n")[0];
  return code && !text.includes(code) ? `${text} (${code})` : text;
}

function httpsUrl(text, what) {
  let url;
  try {
    url = new URL(text);
  } catch {
    throw new ServiceError(`${what} is not an address: ${JSON.stringify(String(text)).slice(0, 120)}`);
  }
  if (url.protocol !== "https:") throw new ServiceError(`${what} is not an https address: ${url.href.slice(0, 120)}`);
  return url;
}

// One GET, following redirects to https addresses; answers the response of status 200. `idleMs` bounds
// the wait for the answer's head and for each piece of its body.
function get(url, { userAgent, idleMs, redirects = 0 }) {
  return new Promise((resolve, reject) => {
    const req = request(
      url,
      {
        method: "GET",
        headers: { "User-Agent": userAgent, Accept: ACCEPT, "Accept-Encoding": "gzip" },
        ca: trustedRoots(),
        timeout: idleMs,
      },
      (res) => {
        // From here the body's own idle bound holds, with its own message.
        req.removeAllListeners("timeout");
        const status = res.statusCode ?? 0;
        if (status >= 300 && status < 400 && res.headers.location) {
          res.resume();
          if (redirects >= MAX_REDIRECTS) return reject(new ServiceError(`${url.host} redirects too often`));
          let next;
          try {
            next = httpsUrl(new URL(res.headers.location, url).href, `${url.host}'s redirect`);
          } catch (error) {
            return reject(error);
          }
          return resolve(get(next, { userAgent, idleMs, redirects: redirects + 1 }));
        }
        if (status !== 200) {
          res.resume();
          return reject(new ServiceError(`${url.host} answered ${status}${res.statusMessage ? ` ${res.statusMessage}` : ""}`));
        }
        res.setTimeout(idleMs, () => res.destroy(new StallError(`${url.host} stopped sending for ${Math.round(idleMs / 1000)} s`)));
        resolve(res);
      },
    );
    req.on("timeout", () => req.destroy(new ServiceError(`${url.host} did not answer within ${Math.round(idleMs / 1000)} s`)));
    req.on("error", (error) => reject(error instanceof ServiceError ? error : new ServiceError(`${url.host} could not be reached: ${describe(error)}`)));
    req.end();
  });
}

function readBody(res, limit) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let length = 0;
    res.on("data", (chunk) => {
      length += chunk.length;
      if (length > limit) res.destroy(new ServiceError(`the answer is larger than ${limit} bytes`));
      else chunks.push(chunk);
    });
    res.on("end", () => resolve(Buffer.concat(chunks)));
    res.on("error", reject);
    res.on("aborted", () => reject(new ServiceError("the answer was cut short")));
  });
}

const isCount = (v) => Number.isSafeInteger(v) && v >= 0;

// The "Default Cards" entry of a listing answer (already parsed), checked to be of the documented shape.
export function defaultCardsEntry(listing) {
  const changed = (detail) => new ServiceError(`the bulk-data listing changed shape: ${detail}`);
  if (typeof listing !== "object" || listing === null || listing.object !== "list" || !Array.isArray(listing.data)) {
    throw changed('it is not a list object with "data"');
  }
  const entry = listing.data.find((e) => typeof e === "object" && e !== null && e.type === BULK_TYPE);
  if (!entry) throw changed(`it names no "${BULK_TYPE}" file`);
  if (entry.object !== undefined && entry.object !== "bulk_data") throw changed(`its "${BULK_TYPE}" entry is not a bulk_data object`);
  if (typeof entry.download_uri !== "string") throw changed(`its "${BULK_TYPE}" entry has no download_uri`);
  try {
    httpsUrl(entry.download_uri, "its download_uri");
  } catch (error) {
    throw changed(error.message);
  }
  if (typeof entry.updated_at !== "string" || Number.isNaN(Date.parse(entry.updated_at))) {
    throw changed(`its "${BULK_TYPE}" entry has no updated_at date`);
  }
  for (const key of ["size", "compressed_size"]) {
    if (entry[key] !== undefined && entry[key] !== null && !isCount(entry[key])) throw changed(`its "${key}" is not a byte count`);
  }
  return {
    updated_at: entry.updated_at,
    download_uri: entry.download_uri,
    size: isCount(entry.size) ? entry.size : null,
    compressed_size: isCount(entry.compressed_size) ? entry.compressed_size : null,
  };
}

// Asks the listing for the "Default Cards" entry.
export async function askListing({ userAgent, timeoutMs = LISTING_TIMEOUT_MS }) {
  const res = await get(new URL(LISTING_URL), { userAgent, idleMs: timeoutMs });
  let listing;
  const deadline = new Promise((_, reject) => {
    const timer = setTimeout(() => {
      res.destroy();
      reject(new ServiceError(`the bulk-data listing did not arrive within ${Math.round(timeoutMs / 1000)} s`));
    }, timeoutMs);
    res.on("close", () => clearTimeout(timer));
  });
  try {
    let body = await Promise.race([readBody(res, MAX_LISTING_BYTES), deadline]);
    // The bound holds for what the answer inflates to as well: a few kB of gzip can stand for GBs.
    if (startsWithGzip(body)) body = gunzipSync(body, { maxOutputLength: MAX_LISTING_BYTES });
    listing = JSON.parse(body.toString("utf8"));
  } catch (error) {
    if (error instanceof SyntaxError) throw new ServiceError("the bulk-data listing changed shape: it is not JSON");
    if (error?.code === "ERR_BUFFER_TOO_LARGE") throw new ServiceError(`the bulk-data listing is larger than ${MAX_LISTING_BYTES} bytes once decompressed`);
    throw error instanceof ServiceError ? error : new ServiceError(`the bulk-data listing failed: ${describe(error)}`);
  }
  return defaultCardsEntry(listing);
}

// A byte count as a person reads it.
export function sizeText(n) {
  if (n < 1000) return `${n} bytes`;
  if (n < 1e6) return `${Math.round(n / 1e3)} kB`;
  return `${(n / 1e6).toFixed(1)} MB`;
}

// Downloads the entry's file into `target` (a temporary name the caller renames) and answers
// { gzip } only once the whole file is there: the listed sizes match (the compressed size as it
// came, the plain size once decompressed), and a gzip file decompresses to its end. The download stops
// at the first byte past the size listed for the form that arrives (the announced length when the
// listing gives none). On any failure `target` is removed. `progress(received, total)` is told as
// bytes arrive.
export async function download(entry, target, { userAgent, stallMs = DOWNLOAD_STALL_MS, progress = () => {} }) {
  const url = httpsUrl(entry.download_uri, "the download_uri");
  rmSync(target, { force: true });
  try {
    const res = await get(url, { userAgent, idleMs: stallMs });
    const header = Number(res.headers["content-length"]);
    const announced = Number.isSafeInteger(header) && header >= 0 ? header : null;
    const result = await new Promise((resolve, reject) => {
      const file = createWriteStream(target, { mode: 0o600 });
      let received = 0;
      let plain = 0;
      // The form is told by the first two bytes, which may come in pieces: until then they wait here.
      let head = Buffer.alloc(0);
      let gzip = null;
      let limit = MAX_DOWNLOAD_BYTES;
      let limitSource = "allowed";
      let total = null;
      let unzip = null;
      let unzipped = Promise.resolve();
      let failed = false;
      const fail = (error) => {
        if (failed) return;
        failed = true;
        res.destroy();
        unzip?.destroy();
        file.destroy();
        reject(error);
      };
      // A connection ended by the idle bound is a stall, which another try may get past; any other
      // early end is the server's.
      const endedEarly = () =>
        res.errored instanceof StallError
          ? new ServiceError(`the download stalled: no byte came from ${url.host} for ${Math.round(stallMs / 1000)} s (try again later)`)
          : new ServiceError(`the download was cut short after ${sizeText(received)}`);
      const settle = (isGzip) => {
        gzip = isGzip;
        const listed = gzip ? entry.compressed_size : entry.size;
        if (listed !== null) [limit, limitSource] = [listed, "listed"];
        else if (announced !== null) [limit, limitSource] = [announced, "announced"];
        total = announced || listed;
        if (!gzip) return;
        unzip = createGunzip();
        unzip.on("data", (c) => {
          plain += c.length;
          if (entry.size !== null && plain > entry.size) fail(new ServiceError(`the downloaded file decompresses to more than the ${entry.size} bytes listed`));
        });
        unzipped = new Promise((done, broken) => {
          unzip.on("end", done);
          unzip.on("error", (error) => broken(new ServiceError(`the downloaded file is not whole gzip data (${describe(error)})`)));
        });
        unzipped.catch(fail);
      };
      const take = (chunk) => {
        if (received > limit) return fail(new ServiceError(`the download is longer than the ${limit} bytes ${limitSource}`));
        if (chunk.length === 0) return;
        if (gzip) unzip.write(chunk);
        if (!file.write(chunk)) {
          res.pause();
          file.once("drain", () => res.resume());
        }
        progress(received, total);
      };
      res.on("data", (chunk) => {
        if (failed) return;
        received += chunk.length;
        if (gzip === null) {
          head = Buffer.concat([head, chunk]);
          if (head.length < 2) return;
          settle(startsWithGzip(head));
          chunk = head;
          head = null;
        }
        take(chunk);
      });
      res.on("error", (error) =>
        fail(res.errored instanceof StallError ? endedEarly() : error instanceof ServiceError ? error : new ServiceError(`the download broke off: ${describe(error)}`)));
      res.on("aborted", () => fail(endedEarly()));
      res.on("end", async () => {
        if (failed) return;
        if (!res.complete) return fail(endedEarly());
        if (gzip === null) {
          settle(false);
          take(head);
          if (failed) return;
        }
        try {
          if (gzip) {
            unzip.end();
            await unzipped;
          } else {
            plain = received;
          }
          if (announced !== null && received !== announced) {
            throw new ServiceError(`the download was cut short: ${received} of ${announced} bytes`);
          }
          if (gzip && entry.compressed_size !== null && received !== entry.compressed_size) {
            throw new ServiceError(`the download was cut short: ${received} of ${entry.compressed_size} bytes listed`);
          }
          if (entry.size !== null && plain !== entry.size) {
            throw new ServiceError(`the downloaded file holds ${plain} bytes, the listing says ${entry.size}`);
          }
          await new Promise((done, broken) => file.end((error) => (error ? broken(error) : done())));
          resolve({ gzip });
        } catch (error) {
          fail(error instanceof ServiceError ? error : new ServiceError(`the download failed: ${describe(error)}`));
        }
      });
      file.on("error", (error) => fail(new ServiceError(`the download could not be written: ${describe(error)}`)));
    });
    return result;
  } catch (error) {
    rmSync(target, { force: true });
    throw error instanceof ServiceError ? error : new ServiceError(`the download failed: ${describe(error)}`);
  }
}
