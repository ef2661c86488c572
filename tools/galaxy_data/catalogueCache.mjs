// The star catalogue a build embeds, made from the card-data service's "Default Cards" file and kept in
// the user's cache folder:
//
//   listing.json          the listing's "Default Cards" entry as last asked (its file time is when)
//   default-cards.json.gz the bulk file as downloaded, with bulk-file.json saying which one it is
//   catalogue/            the last good catalogue, with made-from.json saying what it was made from
//
// The listing is asked at most once a day, the file downloaded only when the listing names another
// one, and the catalogue remade only when the file or the converter changed. Anything that goes wrong
// is one line on `log`, and the build goes on with the last good catalogue, else with none.
//
// What a run has not finished lies under names that end in its process id (default-cards.download-,
// catalogue.new-, catalogue.old-, *.tmp-): SIGINT, SIGTERM and SIGHUP remove the run's own, and each run
// removes those of runs whose process is gone before it starts, once no converter writes into them.
// The converter ends with its run however the run ends: it lives only while the run holds its
// standard input open.
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from "node:fs";
import { homedir } from "node:os";
import { dirname, isAbsolute, join } from "node:path";
import { fileURLToPath } from "node:url";
import { BIN_NAME, META_NAME } from "./files.mjs";
import { askListing, describe, download, ServiceError, sizeText } from "./service.mjs";

export const LISTING_TTL_MS = 24 * 60 * 60 * 1000;
const LISTING_FILE = "listing.json";
const BULK_RECORD = "bulk-file.json";
const BULK_NAMES = { gzip: "default-cards.json.gz", plain: "default-cards.json" };
const CATALOGUE_DIR = "catalogue";
const MADE_FROM = "made-from.json";
const TAG = "galaxy catalogue:";
// How long a stopped run waits for the converter to end before it kills it, and how long a run waits
// for the converter of a run that is gone to notice and end.
const CONVERTER_GRACE_MS = 5000;
const CONVERTER_POLL_MS = 50;
// The signals that stop a run: Ctrl-C, a polite kill, the terminal closing.
const STOP_SIGNALS = ["SIGINT", "SIGTERM", "SIGHUP"];

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "..", "..");

// `${XDG_CACHE_HOME:-~/.cache}/com.marrowlight.desktop/galaxy-catalogue`; a relative XDG_CACHE_HOME is
// ignored, as the XDG rules say.
export function cacheFolder(env = process.env) {
  const base = env.XDG_CACHE_HOME && isAbsolute(env.XDG_CACHE_HOME) ? env.XDG_CACHE_HOME : join(env.HOME || homedir(), ".cache");
  return join(base, "com.marrowlight.desktop", "galaxy-catalogue");
}

export function userAgent() {
  let version = "0";
  try {
    version = /project\(marrowlight VERSION ([0-9.]+)/.exec(readFileSync(join(root, "CMakeLists.txt"), "utf8"))?.[1] ?? version;
  } catch {
    // A copy of the tool outside the source tree still names the application.
  }
  return `Marrowlight/${version} (galaxy catalogue build step)`;
}

// The card data's day, as the credit line names it: the UTC date of the entry's `updated_at`.
export const dayOf = (entry) => new Date(Date.parse(entry.updated_at)).toISOString().slice(0, 10);

function readJson(path) {
  try {
    return JSON.parse(readFileSync(path, "utf8"));
  } catch {
    return null;
  }
}

function writeJson(path, value) {
  const temporary = `${path}.tmp-${process.pid}`;
  writeFileSync(temporary, `${JSON.stringify(value, null, 2)}\n`, { mode: 0o600 });
  renameSync(temporary, path);
}

const sameFile = (a, b) => a && b && a.updated_at === b.updated_at && a.download_uri === b.download_uri;

// What a catalogue is made by besides its bulk file: the converter's own sources. A changed converter
// remakes the catalogue from the file already held.
function converterDigest() {
  const hash = createHash("sha256");
  const folders = [here, join(root, "web", "src", "galaxy", "data")];
  for (const folder of folders) {
    for (const name of readdirSync(folder).filter((n) => n.endsWith(".mjs") || n === "index.js").sort()) {
      hash.update(name).update(readFileSync(join(folder, name)));
    }
  }
  return hash.digest("hex").slice(0, 16);
}

function catalogueHeld(folder) {
  return existsSync(join(folder, META_NAME)) && existsSync(join(folder, BIN_NAME));
}

function heldCount(folder) {
  const meta = readJson(join(folder, META_NAME));
  return Number.isSafeInteger(meta?.count) ? meta.count : null;
}

// The name of a run's unfinished file or folder, with the run's process id.
const RUN_TEMPORARY = /^(?:default-cards\.download|catalogue\.new|catalogue\.old)-(\d+)$|\.tmp-(\d+)$/;

function running(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === "EPERM";
  }
}

// The processes converting into `out` (their command line names it after --out): the converter of a run
// that is gone, which has not noticed yet, or one that an older version's run left running on its own.
// None where the system shows no process list.
function convertersInto(out) {
  let pids;
  try {
    pids = readdirSync("/proc").filter((name) => /^\d+$/.test(name));
  } catch {
    return [];
  }
  return pids.filter((pid) => {
    let args;
    try {
      args = readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0");
    } catch {
      return false;  // gone meanwhile, or not ours to read
    }
    const at = args.indexOf("--out");
    return at >= 0 && args[at + 1] === out && args.includes("from-bulk");
  });
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Whether no converter writes into `out` any more, waiting a little for one to end.
async function noConverterInto(out) {
  const deadline = Date.now() + CONVERTER_GRACE_MS;
  while (convertersInto(out).length > 0) {
    if (Date.now() >= deadline) return false;
    await sleep(CONVERTER_POLL_MS);
  }
  return true;
}

// Removes what runs that are gone left unfinished. A catalogue that such a run had set aside, and not
// yet replaced by its new one, is the last good one: it is put back. A new catalogue that a converter
// still writes is no dead run's leftover: removed now, it would be made again behind this run's back.
async function removeLeftovers(folder, catalogueDir) {
  for (const name of readdirSync(folder)) {
    const match = RUN_TEMPORARY.exec(name);
    if (!match) continue;
    const pid = Number(match[1] ?? match[2]);
    // A file under this run's own id is from an earlier process that had it, before this run made any.
    if (pid > 0 && pid !== process.pid && running(pid)) continue;
    const path = join(folder, name);
    if (name.startsWith("catalogue.new-") && !(await noConverterInto(path))) continue;
    if (name.startsWith("catalogue.old-") && !catalogueHeld(catalogueDir) && catalogueHeld(path)) {
      rmSync(catalogueDir, { recursive: true, force: true });
      renameSync(path, catalogueDir);
    } else {
      rmSync(path, { recursive: true, force: true });
    }
  }
}

function firstLine(text) {
  return String(text).split("\n").map((l) => l.trim()).find((l) => l !== "") ?? "";
}

// Runs `node tools/galaxy_data from-bulk` on the bulk file into `out`; throws with its message.
// `run.converter` is the converter's process while it runs. It has a session of its own, so a Ctrl-C,
// a closing terminal or a signal to the run's process group reaches the run alone, which ends the
// converter before it removes the converter's folder. The run holds the converter's standard input
// open: when the run ends in a way it cannot handle (SIGKILL), the converter sees it close and ends too.
function convert(bulkPath, out, day, run) {
  return new Promise((resolve, reject) => {
    const args = [join(here, "index.js"), "from-bulk", "--in", bulkPath, "--out", out, "--date", day, "--end-with-stdin"];
    const child = spawn(process.execPath, args, { stdio: ["pipe", "pipe", "pipe"], detached: true });
    // The converter's end of the pipe goes with it; nothing is written there.
    child.stdin.on("error", () => {});
    run.converter = child;
    let output = "";
    let err = "";
    child.stdout.on("data", (c) => (output += c));
    child.stderr.on("data", (c) => (err += c));
    child.on("error", (error) => reject(new Error(error.message)));
    child.on("close", (code, signal) => {
      run.converter = null;
      if (code === 0) return resolve(output);
      const why = firstLine(err).replace(/^galaxy_data:\s*/, "") || (signal ? `ended by ${signal}` : `exit status ${code}`);
      reject(new Error(why));
    });
  });
}

// Progress of a download: on a terminal one line rewritten in place, elsewhere a line at each quarter.
function progressWriter(stream) {
  const tty = Boolean(stream.isTTY);
  let lastQuarter = 0;
  let lastDraw = 0;
  return {
    update(received, total) {
      if (tty) {
        const now = Date.now();
        if (now - lastDraw < 100 && received !== total) return;
        lastDraw = now;
        const share = total ? ` ${Math.floor((100 * received) / total)}%` : "";
        stream.write(`\r${TAG} downloading${share} (${sizeText(received)}${total ? ` of ${sizeText(total)}` : ""})\x1b[K`);
        return;
      }
      if (!total) return;
      const quarter = Math.floor((4 * received) / total);
      if (quarter > lastQuarter) {
        lastQuarter = quarter;
        stream.write(`${TAG} downloaded ${quarter * 25}% (${sizeText(received)} of ${sizeText(total)})\n`);
      }
    },
    end() {
      if (tty && lastDraw > 0) stream.write("\n");
    },
  };
}

// Makes or reuses the catalogue; answers its folder, or null when there is none. `log` gets the lines
// for the person running the build (standard error): what is done, and one line for each thing that
// went wrong, saying what the build gets instead.
export async function cachedCatalogue({ folder = cacheFolder(), log = process.stderr } = {}) {
  const say = (text) => log.write(`${TAG} ${text}\n`);
  const catalogueDir = join(folder, CATALOGUE_DIR);
  const problems = [];
  // The run's unfinished files and folders, and the converter while it runs.
  const run = { temporaries: new Set(), converter: null };
  const stop = stopper(run, say, log);
  for (const signal of STOP_SIGNALS) process.once(signal, stop);
  try {
    await refresh({ folder, catalogueDir, log, say, problems, run });
  } catch (error) {
    problems.push(`the catalogue step failed: ${describe(error)}`);
  } finally {
    for (const signal of STOP_SIGNALS) process.off(signal, stop);
  }
  const good = catalogueHeld(catalogueDir) ? catalogueDir : null;
  const made = good && readJson(join(good, MADE_FROM));
  const instead = good
    ? `the build keeps the star catalogue ${made?.updated_at ? `of the card data of ${dayOf(made)}` : "made before"}`
    : "this build has no star catalogue, and the galaxy will say so";
  for (const problem of problems) say(`${problem}; ${instead}.`);
  return good;
}

// What SIGINT, SIGTERM and SIGHUP do during a run: the converter is ended and waited for (it writes into
// the run's folder), the run's unfinished files are removed, and the process ends by the same signal, so
// the build that ran it stops as it was told. A second signal ends it at once.
function stopper(run, say, log) {
  const stop = (signal) => {
    for (const other of STOP_SIGNALS) process.off(other, stop);
    // After a hang-up the terminal is gone: a line that cannot be written must not stop the clean-up.
    log.on?.("error", () => {});
    try {
      say(`stopped by ${signal}; the files this run had not finished are removed`);
    } catch {
      // As above.
    }
    const end = () => {
      for (const path of run.temporaries) rmSync(path, { recursive: true, force: true });
      process.kill(process.pid, signal);
    };
    const child = run.converter;
    if (!child) return end();
    child.once("close", end);
    child.stdin.destroy();
    child.kill("SIGTERM");
    setTimeout(() => child.kill("SIGKILL"), CONVERTER_GRACE_MS).unref();
  };
  return stop;
}

async function refresh({ folder, catalogueDir, log, say, problems, run }) {
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  try {
    await removeLeftovers(folder, catalogueDir);
  } catch (error) {
    problems.push(`what an earlier run left unfinished could not be removed: ${describe(error)}`);
  }
  const agent = userAgent();

  // 1. The listing's entry, asked again only once the kept copy is a day old.
  const listingPath = join(folder, LISTING_FILE);
  let entry = readJson(listingPath);
  if (entry && (typeof entry.download_uri !== "string" || typeof entry.updated_at !== "string" || Number.isNaN(Date.parse(entry.updated_at)))) {
    entry = null;
  }
  const age = entry ? Date.now() - statSync(listingPath).mtimeMs : Infinity;
  if (!(age >= 0 && age < LISTING_TTL_MS)) {
    try {
      entry = await askListing({ userAgent: agent });
      writeJson(listingPath, entry);
    } catch (error) {
      if (!(error instanceof ServiceError)) throw error;
      problems.push(`the card data could not be checked: ${error.message}`);
      entry = null;
    }
  }

  // 2. The bulk file the listing names, downloaded unless it is the one held.
  const recordPath = join(folder, BULK_RECORD);
  const bulkPathOf = (record) => join(folder, record.gzip ? BULK_NAMES.gzip : BULK_NAMES.plain);
  let held = readJson(recordPath);
  if (held && (typeof held.updated_at !== "string" || !existsSync(bulkPathOf(held)))) held = null;
  if (entry && !sameFile(held, entry)) {
    const day = dayOf(entry);
    const target = join(folder, `default-cards.download-${process.pid}`);
    say(`downloading the card data of ${day}${entry.compressed_size ? ` (${sizeText(entry.compressed_size)})` : ""} from ${new URL(entry.download_uri).host}`);
    const progress = progressWriter(log);
    run.temporaries.add(target);
    try {
      const got = await download(entry, target, { userAgent: agent, progress: progress.update });
      progress.end();
      rmSync(recordPath, { force: true });
      renameSync(target, join(folder, got.gzip ? BULK_NAMES.gzip : BULK_NAMES.plain));
      run.temporaries.delete(target);
      rmSync(join(folder, got.gzip ? BULK_NAMES.plain : BULK_NAMES.gzip), { force: true });
      held = { updated_at: entry.updated_at, download_uri: entry.download_uri, gzip: got.gzip };
      writeJson(recordPath, held);
    } catch (error) {
      progress.end();
      rmSync(target, { force: true });
      if (!(error instanceof ServiceError)) throw error;
      problems.push(`the card data of ${day} did not download: ${error.message}`);
    }
  }
  if (!held) return;

  // 3. The catalogue of the file held, remade when the file or the converter changed.
  const day = dayOf(held);
  const stamp = { updated_at: held.updated_at, download_uri: held.download_uri, converter: converterDigest() };
  const made = readJson(join(catalogueDir, MADE_FROM));
  if (catalogueHeld(catalogueDir) && sameFile(made, stamp) && made.converter === stamp.converter) {
    const count = heldCount(catalogueDir);
    if (problems.length === 0) say(`the star catalogue of the card data of ${day} is current${count !== null ? ` (${count.toLocaleString("en-US")} printings)` : ""}`);
    return;
  }
  const fresh = join(folder, `catalogue.new-${process.pid}`);
  const old = join(folder, `catalogue.old-${process.pid}`);
  rmSync(fresh, { recursive: true, force: true });
  run.temporaries.add(fresh);
  say(`converting the card data of ${day}`);
  try {
    await convert(bulkPathOf(held), fresh, day, run);
  } catch (error) {
    rmSync(fresh, { recursive: true, force: true });
    problems.push(`the card data of ${day} does not convert: ${error.message}`);
    return;
  }
  writeJson(join(fresh, MADE_FROM), stamp);
  if (existsSync(catalogueDir)) renameSync(catalogueDir, old);
  renameSync(fresh, catalogueDir);
  run.temporaries.delete(fresh);
  rmSync(old, { recursive: true, force: true });
  const count = heldCount(catalogueDir);
  say(`made the star catalogue of the card data of ${day}${count !== null ? `: ${count.toLocaleString("en-US")} printings` : ""}`);
}
