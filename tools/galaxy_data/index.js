#!/usr/bin/env node
// node tools/galaxy_data synthetic --seed N --out DIR
// node tools/galaxy_data from-bulk --in FILE --out DIR [--date YYYY-MM-DD]
// node tools/galaxy_data catalogue
//
// Writes the card galaxy's star catalogue (DIR/universe-meta.json and DIR/universe.bin): a generated
// sample of the real catalogue's shape and size, or the catalogue of the card-data service's bulk card
// file; `catalogue` is the build's step that makes or reuses one in the user's cache folder and prints
// where. See README.md beside this file.
import { runCommand } from "./cli.mjs";

process.exitCode = await runCommand(process.argv.slice(2), { out: process.stdout, err: process.stderr });
