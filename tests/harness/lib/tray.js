'use strict';
// The program's tray as a tray host sees it: the status notifier item the program puts on the run's
// session bus (the road's `--bus`), its title, and the menu it exports over D-Bus (bin/tray-menu reads
// them). No tray host runs on the road, so this is the reader of the menu the user would open.

const { execFileSync } = require('node:child_process');
const { programProcesses, tool } = require('./road');

// The tray as exported now: { title, items: [{ label, type, toggle }] } with the menu's items in order
// (a separator has type "separator" and no label; a check item's toggle is its mark, 1 or 0), or null
// while the program has not put its tray on the bus yet.
function trayMenu() {
  const [pid] = programProcesses();
  if (pid === undefined) return null;
  return JSON.parse(execFileSync(tool('tray-menu'), [String(pid)], { encoding: 'utf8' }));
}

module.exports = { trayMenu };
