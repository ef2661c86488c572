// The data tool's commands, apart from the process so tests can run them.
import { statSync } from "node:fs";
import { parseArgs } from "node:util";
import { cachedCatalogue } from "./catalogueCache.mjs";
import { writeCatalogue } from "./files.mjs";
import { catalogueFromBulkFile } from "./fromBulk.mjs";
import { syntheticCatalogue } from "./synthetic.mjs";

const USAGE = `usage:
  node tools/galaxy_data synthetic --seed N --out DIR [--generated-at ISO-TIME]
  node tools/galaxy_data from-bulk --in FILE --out DIR [--date YYYY-MM-DD] [--end-with-stdin]
  node tools/galaxy_data catalogue`;

function summary(meta) {
  return `${meta.count} printings, ${meta.names.length} names, ${meta.sets.length} sets, ${meta.artists.length} artists`;
}

// With --end-with-stdin the conversion lives only as long as its standard input stays open: the catalogue
// step holds the other end, so the converter ends with the step however the step ends (a signal it
// handles, a kill of its process group, SIGKILL), at its next turn, instead of running on to write a
// catalogue nobody will take. It ends without a word: whoever read its output is gone.
function endWithInput(stdin, exit) {
  const end = () => exit(1);
  stdin.on("end", end);
  stdin.on("error", end);
  stdin.resume();
  return () => {
    stdin.off("end", end);
    stdin.off("error", end);
    stdin.destroy();
  };
}

export async function runCommand(argv, { out, err, stdin = process.stdin, exit = (code) => process.exit(code) }) {
  const [command, ...rest] = argv;
  if (command === "catalogue") {
    if (rest.length > 0) {
      err.write(`${USAGE}\n`);
      return 2;
    }
    // The folder to embed on standard output; without one, nothing there and status 1.
    const folder = await cachedCatalogue({ log: err });
    if (!folder) return 1;
    out.write(`${folder}\n`);
    return 0;
  }
  let values;
  try {
    ({ values } = parseArgs({
      args: rest,
      options: {
        seed: { type: "string" }, out: { type: "string" }, in: { type: "string" }, date: { type: "string" },
        "generated-at": { type: "string" }, "end-with-stdin": { type: "boolean" },
      },
    }));
  } catch (error) {
    err.write(`galaxy_data: ${error.message}\n${USAGE}\n`);
    return 2;
  }
  if (!values.out || (command !== "synthetic" && command !== "from-bulk") || (values["end-with-stdin"] && command !== "from-bulk")) {
    err.write(`${USAGE}\n`);
    return 2;
  }
  const unwatch = values["end-with-stdin"] ? endWithInput(stdin, exit) : () => {};
  try {
    if (command === "synthetic") {
      const seed = Number(values.seed ?? "1");
      if (!Number.isSafeInteger(seed) || seed < 0) throw new Error(`--seed takes a whole number, not ${values.seed}`);
      const catalogue = syntheticCatalogue({ seed, generatedAt: values["generated-at"] });
      writeCatalogue(values.out, catalogue);
      out.write(`galaxy_data: wrote a generated sample to ${values.out}: ${summary(catalogue.meta)}\n`);
      return 0;
    }
    if (!values.in) throw new Error("from-bulk needs --in FILE (the card-data service's bulk card file)");
    if (values.date !== undefined && !/^\d{4}-\d{2}-\d{2}$/.test(values.date)) throw new Error(`--date takes YYYY-MM-DD, not ${values.date}`);
    const date = values.date ?? statSync(values.in).mtime.toISOString().slice(0, 10);
    const catalogue = await catalogueFromBulkFile(values.in, { date });
    writeCatalogue(values.out, catalogue);
    const skipped = catalogue.skipped > 0 ? ` (${catalogue.skipped} entries without id, name, set or date left out)` : "";
    out.write(`galaxy_data: wrote ${values.out}: ${summary(catalogue.meta)}${skipped}\n`);
    return 0;
  } catch (error) {
    err.write(`galaxy_data: ${error.message}\n`);
    return 1;
  } finally {
    unwatch();
  }
}
