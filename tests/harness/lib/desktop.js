'use strict';
// The desktop around the program on the run's display (road.sh --display): a window manager, a
// compositing manager, and which top-level windows are on screen.

const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { waitFor } = require('./webdriver');

// Starts `command` and answers it once `ready()` holds; an early end fails at once.
async function startHelper(command, args, ready, what) {
  const child = spawn(command, args, { stdio: 'ignore' });
  await waitFor(() => {
    if (child.exitCode !== null) throw Object.assign(new Error(`${command} ended (${child.exitCode})`), { fatal: true });
    return ready();
  }, { what });
  return {
    child,
    stop: () => new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      child.once('exit', () => resolve());
      child.kill('SIGTERM');
    }),
  };
}

const rootProperty = (name) => execFileSync('xprop', ['-root', name], { encoding: 'utf8' });

// Openbox managing the display (a window is fullscreen, framed or placed when a window manager does it).
// `margins` ({ top, bottom, left, right } in pixels) keeps bands of the screen free of windows, as a
// panel does: the work area the desktop reports leaves them out.
function startWindowManager({ margins } = {}) {
  const args = ['--sm-disable'];
  if (margins) {
    const rc = path.join(process.env.MLG_ROAD_DIR || os.tmpdir(), `openbox-rc-${process.pid}.xml`);
    const side = (name) => `<${name}>${margins[name] || 0}</${name}>`;
    fs.writeFileSync(rc, '<?xml version="1.0" encoding="UTF-8"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc">' +
      `<margins>${['top', 'bottom', 'left', 'right'].map(side).join('')}</margins></openbox_config>\n`);
    args.push('--config-file', rc);
  }
  return startHelper('openbox', args, () => /window id/.test(rootProperty('_NET_SUPPORTING_WM_CHECK')),
    'openbox to manage the display');
}

// xcompmgr compositing the screen: transparent windows show what lies under them.
function startCompositor() {
  return startHelper('xcompmgr', [], compositorRunning, 'xcompmgr to composite the screen');
}

// True while a compositing manager runs on the display, as GTK sees it.
function compositorRunning() {
  try {
    const out = execFileSync('/usr/bin/python3', ['-c',
      'import gi; gi.require_version("Gdk", "3.0"); from gi.repository import Gdk; print(Gdk.Screen.get_default().is_composited())'],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 10000 });
    return out.trim() === 'True';
  } catch {
    return false;
  }
}

// Ids of the windows titled exactly `title` that are on screen (mapped and viewable).
function shownWindows(title) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { encoding: 'utf8' })
      .split('\n').filter(Boolean);
  } catch {
    return []; // xdotool answers status 1 when nothing matches
  }
}

module.exports = { startWindowManager, startCompositor, compositorRunning, shownWindows };
