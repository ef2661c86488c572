'use strict';
// Two costs of the look and sound chrome in the real program, reported (nothing is asserted):
//   - a skin switch from the themes picker to the next painted frame, on My Stats over 5,000 matches,
//     through every skin in both themes (p50, p95, slowest);
//   - the main-thread time of one cue: a click on a preview cue in Settings, from the click to the
//     handler's return (the cue's scheduling), the first cue (which opens the audio device) apart.
// Run on the road, from the worktree, after a build:
//   MLG_PROGRAM=build/marrowlight tests/harness/road.sh --hosts-file build/tests/harness/product-hosts.txt \
//     --display --bus -- node bench/road/skin_switch.js [matches]

const fs = require('node:fs');
const path = require('node:path');

const road = require('../../tests/harness/lib/road');
const { waitFor } = require('../../tests/harness/lib/webdriver');
const { openPage } = require('../../tests/harness/lib/main_window');
const arena = require('../../tests/harness/fixtures/arena_log');
const { historyText } = require('./stats_page');

const kMatches = Number(process.argv[2] || 5000);
const kRounds = 3;

// In the page: picks each skin from the picker in turn (the theme flipped every round) and answers
// each switch's time from the click to the frame after the one it changed.
const kSwitches = `
  const done = arguments[arguments.length - 1];
  const rounds = arguments[0];
  const times = [];
  const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  (async () => {
    for (let round = 0; round < rounds; round++) {
      const theme = document.querySelector(round % 2 ? '.topbar .theme-switch__btn[aria-label="Dark mode"]' : '.topbar .theme-switch__btn[aria-label="Light mode"]');
      theme.click();
      await frame();
      for (let i = 0; i < 11; i++) {
        document.querySelector('.themes-picker__toggle').click();
        await frame();
        const option = document.querySelectorAll('.themes-picker__option')[(i + 1) % 11];
        const t0 = performance.now();
        option.click();
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        times.push(performance.now() - t0);
      }
    }
    done(times.sort((a, b) => a - b));
  })();`;

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

async function main() {
  const now = Date.now();
  const dataDir = road.file('data', 'com.marrowlight.desktop');
  fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(dataDir, 'tracker-matches.jsonl'), historyText(kMatches, now), { mode: 0o600 });
  const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(path.join(logFolder, 'Player.log'), `${arena.sessionLines().join('\n')}\n`);

  const run = await road.launch();
  const { session } = run;
  try {
    await session.setTimeouts({ script: 120000 });
    await openPage(session, 'stats');
    await session.execute('[...document.querySelectorAll(".filter-bars .chip")].find((c) => c.textContent === "All time").click()');
    await waitFor(() => session.execute(`return (document.querySelector(".stat-tiles .tile") || {}).title?.startsWith("${kMatches} ")`), {
      what: 'all matches shown', timeoutMs: 60000,
    });
    const times = await session.executeAsync(kSwitches, kRounds);
    console.log(`skin switch to the next painted frame, My Stats over ${kMatches} matches, ${times.length} switches: ` +
      `p50 ${pct(times, 50).toFixed(1)} ms, p95 ${pct(times, 95).toFixed(1)} ms, slowest ${times[times.length - 1].toFixed(1)} ms`);

    await openPage(session, 'settings');
    await session.waitForElement('.cue-grid .cue-button');
    const cues = await session.evaluate(`
      const buttons = [...document.querySelectorAll(".cue-grid .cue-button")];
      const times = [];
      for (let i = 0; i < 40; i++) {
        const t0 = performance.now();
        buttons[i % buttons.length].click();
        times.push(performance.now() - t0);
        await new Promise((r) => setTimeout(r, 150));
      }
      return times;`);
    if (cues.error) throw new Error(`the cue clicks failed: ${cues.error}`);
    const [first, ...rest] = cues.value;
    rest.sort((a, b) => a - b);
    console.log(`a preview cue's main-thread time: first ${first.toFixed(2)} ms, then p50 ${pct(rest, 50).toFixed(2)} ms, ` +
      `p95 ${pct(rest, 95).toFixed(2)} ms, slowest ${rest[rest.length - 1].toFixed(2)} ms (${rest.length} cues)`);
  } finally {
    await run.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
