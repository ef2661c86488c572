'use strict';
// The program's tray as a tray host sees it: the status notifier item the program puts on the run's
// session bus (the road's `--bus`), its title, and the menu it exports over D-Bus, read with `busctl`.
// No tray host runs on the road, so this is the only reader of the menu the user would open.

const { execFileSync } = require('node:child_process');
const { programProcesses } = require('./road');

const kItemPath = '/org/ayatana/NotificationItem/mlg_tray';
const kMenuPath = `${kItemPath}/Menu`;

function busctl(...args) {
  try {
    return JSON.parse(execFileSync('busctl', ['--user', '--json=short', ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }));
  } catch (error) {
    if (error.code === 'ENOENT') throw new Error('busctl is not installed (Debian: systemd)');
    throw new Error(`busctl ${args.join(' ')}: ${String(error.stderr || error.message).trim()}`);
  }
}

// The program's unique name on the bus, or null before it has one.
function programName() {
  const pids = new Set(programProcesses());
  const entry = busctl('list').find((n) => n.name.startsWith(':') && pids.has(n.pid));
  return entry ? entry.name : null;
}

// The tray as exported now: { title, items: [{ label, type, toggle }] } with the menu's items in
// order (a separator has type "separator" and no label; a check item's toggle is its mark, 1 or 0), or
// null while the program has not put its tray on the bus yet.
function trayMenu() {
  const name = programName();
  if (!name) return null;
  let title;
  let layout;
  try {
    title = busctl('get-property', '--', name, kItemPath, 'org.kde.StatusNotifierItem', 'Title').data;
    layout = busctl('call', '--', name, kMenuPath, 'com.canonical.dbusmenu', 'GetLayout', 'iias', '0', '-1', '0').data;
  } catch {
    return null;
  }
  // (revision, (id, properties, children)), each child a variant of the same shape.
  const items = layout[1][2].map((child) => {
    const props = child.data[1];
    const value = (key) => (props[key] ? props[key].data : undefined);
    return { label: value('label'), type: value('type'), toggle: value('toggle-state') };
  });
  return { title, items };
}

module.exports = { trayMenu };
