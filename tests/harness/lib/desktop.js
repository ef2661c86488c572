'use strict';
// The desktop around the program on the run's display (road.sh --display): a window manager, a
// compositing manager, and which top-level windows are on screen.

const { execFileSync, spawn } = require('node:child_process');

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
function startWindowManager() {
  return startHelper('openbox', ['--sm-disable'], () => /window id/.test(rootProperty('_NET_SUPPORTING_WM_CHECK')),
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
